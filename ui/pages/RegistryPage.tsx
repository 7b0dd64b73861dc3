import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { registrySnapshot } from '../bridge/commands';
import { DocPage, LinkButton, Strong } from './elements';
import { goesTo } from './navigation';
import type { Navigate } from './navigation';
import { OnlineChip } from './OnlineChip';
import { RealmBadges } from './RealmBadges';
import { computeCell, kindsText, nodeCell, onlineRows, registryCounts, registryRows, rowKeys } from './registryRows';
import type { RegistryRow, SnapshotWithEntries } from './registryRows';
import { openRegistrySignup, REGISTRY_HOST } from './site';

export const PAYMENT_SERVICE = 'PayPal';
export const OPERATOR_HANDLE = '@vornregistry';

/** Rows drawn per step; more follow as the reader scrolls towards the end. */
export const ROW_CHUNK = 50;

type Load = { state: 'loading' } | { state: 'failed' } | { state: 'ready'; snapshot: SnapshotWithEntries };

function Row({ row, onNavigate }: { row: RegistryRow; onNavigate: Navigate }) {
  const node = nodeCell(row);
  const compute = computeCell(row);
  return (
    <tr class="border-b border-border transition-colors last:border-b-0 hover:bg-surface" data-row={row.name}>
      <td class="px-4 py-2.5 align-baseline">
        <LinkButton {...goesTo(onNavigate, row.name)}>{row.name}</LinkButton>
        <RealmBadges realm={row.name} lazy block class="mt-1" />
        {row.label && <div class="text-xs text-dim">{row.label}</div>}
      </td>
      <td class="mono px-4 py-2.5 align-baseline text-xs text-fg-55">{kindsText(row)}</td>
      <td class="px-4 py-2.5 align-baseline">
        {node === null ? <span class="text-dim">—</span> : <OnlineChip online={node === 'online'} />}
      </td>
      <td class="px-4 py-2.5 align-baseline">
        {compute === null ? <span class="text-dim">—</span> : <span class="mono text-xs text-foreground/60">{compute}</span>}
      </td>
      <td class="px-4 py-2.5 align-baseline text-fg-55">{row.class}</td>
    </tr>
  );
}

function MoreRows({ onMore }: { onMore: () => void }) {
  const probe = useRef<HTMLTableRowElement>(null);
  useEffect(() => {
    const el = probe.current;
    if (!el || typeof IntersectionObserver === 'undefined') {
      onMore();
      return;
    }
    const io = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && onMore(), {
      rootMargin: '800px 0px',
    });
    io.observe(el);
    return () => io.disconnect();
  }, [onMore]);
  return (
    <tr ref={probe} aria-hidden="true">
      <td colSpan={5} class="h-px p-0" />
    </tr>
  );
}

function RegistryTable({ rows, onNavigate }: { rows: RegistryRow[]; onNavigate: Navigate }) {
  // The parent remounts the table when its rows change, which starts the
  // count afresh; resetting from an effect here would race the probe's own.
  const [shown, setShown] = useState(ROW_CHUNK);
  const more = useMemo(() => () => setShown((n) => n + ROW_CHUNK), []);
  const keys = useMemo(() => rowKeys(rows), [rows]);
  const visible = rows.length > shown ? rows.slice(0, shown) : rows;
  return (
    <div class="mt-4 overflow-x-auto rounded-xl border border-border">
      <table class="w-full border-collapse text-left text-sm">
        <thead>
          <tr class="mono border-b border-border bg-surface text-[0.6rem] uppercase tracking-[0.05em] text-muted">
            {['Name', 'Kinds', 'Node', 'Compute', 'Class'].map((h) => (
              <th key={h} scope="col" class="px-4 py-2.5 font-normal">
                {h}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {visible.map((row, i) => (
            <Row key={keys[i]} row={row} onNavigate={onNavigate} />
          ))}
          {/* A fresh probe per step: one still in view after a step must fire again. */}
          {visible.length < rows.length && <MoreRows key={`more-${shown}`} onMore={more} />}
        </tbody>
      </table>
    </div>
  );
}

export function RegistryPage({ onNavigate }: { onNavigate: Navigate }) {
  const [load, setLoad] = useState<Load>({ state: 'loading' });
  const [onlineOnly, setOnlineOnly] = useState(false);

  useEffect(() => {
    let current = true;
    setLoad({ state: 'loading' });
    registrySnapshot().then(
      (snapshot) => current && setLoad(snapshot ? { state: 'ready', snapshot } : { state: 'failed' }),
      () => current && setLoad({ state: 'failed' }),
    );
    return () => {
      current = false;
    };
  }, []);

  const snapshot = load.state === 'ready' ? load.snapshot : null;
  const rows = useMemo(() => registryRows(snapshot), [snapshot]);
  const listed = useMemo(() => onlineRows(rows, onlineOnly), [rows, onlineOnly]);

  return (
    <DocPage
      page="registry"
      wide
      caption="vorn://registry.vorn"
      title="Public registry"
      lead={
        <>
          Only names that completed <LinkButton onClick={openRegistrySignup}>registration</LinkButton> (payment to the registry operator via{' '}
          {PAYMENT_SERVICE} {OPERATOR_HANDLE}, then the operator's approval) as a <Strong>node</Strong> and/or <Strong>compute</Strong>{' '}
          appear here. Live pings alone are not enough.
        </>
      }
    >
      {load.state === 'loading' && (
        <p class="mono mt-10 text-sm uppercase tracking-widest text-dim" role="status">
          Loading…
        </p>
      )}
      {load.state === 'failed' && (
        <p class="mt-10 text-red-400 [[data-theme=light]_&]:text-red-600" role="alert">
          Could not reach public registry
        </p>
      )}
      {load.state === 'ready' && (
        <>
          <div class="mono mt-8 flex flex-wrap items-center justify-between gap-3 text-[0.65rem] uppercase tracking-[0.05em] text-muted">
            <span data-registry-counts>{registryCounts(snapshot, rows)}</span>
            <label class="flex cursor-pointer items-center gap-2">
              <input
                type="checkbox"
                class="check"
                checked={onlineOnly}
                onChange={(e) => setOnlineOnly((e.currentTarget as HTMLInputElement).checked)}
              />
              Online only
            </label>
          </div>
          {listed.length === 0 ? (
            <div class="mt-4 rounded-xl border border-border bg-surface px-5 py-8 text-center" data-registry-empty>
              <p class="text-muted">No registered entities yet.</p>
              <p class="mono mt-3 text-xs text-dim">
                Register at {REGISTRY_HOST}/registry · pay via {PAYMENT_SERVICE} {OPERATOR_HANDLE} · wait for administrator approval
              </p>
            </div>
          ) : (
            <RegistryTable key={onlineOnly ? 'online' : 'all'} rows={listed} onNavigate={onNavigate} />
          )}
        </>
      )}
    </DocPage>
  );
}
