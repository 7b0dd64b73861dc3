import type { NoltHit } from '../bridge/types';
import { Caption, CenteredPage, cx, Pill, Title } from './elements';
import { goesTo } from './navigation';
import type { Navigate } from './navigation';
import { RealmBadges } from './RealmBadges';

export function StatTile({ label, value, highlight }: { label: string; value: string; highlight: boolean }) {
  return (
    <div class="rounded-xl border border-border bg-surface px-4 py-3" data-stat={label}>
      <p class="mono text-[0.6rem] uppercase tracking-[0.05em] text-dim">{label}</p>
      <p class={cx('mt-1 text-sm', highlight ? 'text-status-ok' : 'text-foreground/80')} data-highlight={highlight}>
        {value}
      </p>
    </div>
  );
}

function shown(v: unknown): string {
  return v === null || v === undefined ? '' : String(v);
}

export function computeStats(hit: NoltHit): Array<{ label: string; value: string; highlight: boolean }> {
  const free = typeof hit.freeSlots === 'number' ? hit.freeSlots : 0;
  return [
    { label: 'Status', value: shown(hit.status), highlight: hit.status === 'available' },
    { label: 'Slots', value: `${shown(hit.freeSlots)}/${shown(hit.replicas)}`, highlight: free > 0 },
    { label: 'Visibility', value: shown(hit.visibility), highlight: false },
    { label: 'Class', value: shown(hit.class), highlight: false },
  ];
}

export function ComputePage({ hit, onNavigate }: { hit: NoltHit; onNavigate: Navigate }) {
  return (
    <CenteredPage page="compute">
      <Caption>vorn://{hit.label}.vorn · public nolt</Caption>
      <RealmBadges realm={hit.label} class="mt-3" />
      <Title class="mt-4">{hit.name}</Title>
      <p class="mt-3 max-w-[28rem] text-fg-55">Found on the public nolt. Capacity only — no host details.</p>
      <div class="mt-8 grid w-full max-w-[28rem] grid-cols-2 gap-3 text-left">
        {computeStats(hit).map((s) => (
          <StatTile key={s.label} {...s} />
        ))}
      </div>
      <div class="mt-10 flex flex-wrap justify-center gap-3">
        <Pill {...goesTo(onNavigate, 'registry')}>Browse registry</Pill>
        <Pill {...goesTo(onNavigate, 'home')}>Home</Pill>
      </div>
      {hit.status !== 'available' && (
        <p class="mono mt-8 max-w-[24rem] text-[0.7rem] text-dim">
          This compute is registered but not currently available. Capacity refreshes while the host is running.
        </p>
      )}
    </CenteredPage>
  );
}
