import { cx } from './elements';

export function OnlineChip({ online }: { online: boolean }) {
  return (
    <span
      class={cx(
        'mono inline-block rounded-full px-2 py-0.5 text-[0.6rem] uppercase tracking-[0.05em]',
        online ? 'bg-emerald-500/20 text-status-ok' : 'bg-surface-2 text-muted',
      )}
    >
      {online ? 'online' : 'offline'}
    </span>
  );
}
