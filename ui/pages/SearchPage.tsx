import { useMemo } from 'preact/hooks';
import type { RegistrySnapshot } from '../bridge/types';
import { DocPage, Pill } from './elements';
import { goesTo } from './navigation';
import type { Navigate } from './navigation';
import { matchDetail, prepareComputes, searchPrepared } from './search';

export function SearchPage({
  query,
  snapshot,
  searching,
  onNavigate,
}: {
  query: string;
  snapshot: RegistrySnapshot | null;
  searching: boolean;
  onNavigate: Navigate;
}) {
  const prepared = useMemo(() => prepareComputes(snapshot?.computes), [snapshot]);
  const matches = useMemo(() => searchPrepared(prepared, query), [prepared, query]);

  return (
    <DocPage page="search" caption="vorn://nolt.vorn" title="Nolt search">
      <p class="mt-3 text-fg-55">
        Query: <span class="mono text-foreground/85">{query}</span>
      </p>
      <div class="mt-6 flex flex-wrap gap-2">
        <Pill small {...goesTo(onNavigate, 'nolt')}>
          New prompt
        </Pill>
        <Pill small {...goesTo(onNavigate, 'registry')}>
          Full registry
        </Pill>
      </div>
      {searching && (
        <p class="mono mt-10 text-sm text-dim" role="status">
          Searching registry…
        </p>
      )}
      {!searching && matches.length === 0 && (
        <div class="mt-10 rounded-xl border border-border bg-surface p-6 text-sm text-muted">
          <p>
            No computes matched <span class="mono text-foreground/80">«{query}»</span>.
          </p>
          <p class="mt-2 text-dim">
            Names register on the public nolt when operators announce capacity. Google and other third-party terms appear only after they
            register.
          </p>
        </div>
      )}
      {matches.length > 0 && (
        <ul class="mt-8 flex flex-col gap-2" aria-label="Matching computes">
          {matches.map(({ compute, score }) => (
            <li key={compute.id}>
              <button
                type="button"
                {...goesTo(onNavigate, compute.name)}
                data-match={compute.name}
                class="group flex w-full items-center justify-between gap-4 rounded-xl border border-border bg-surface px-4 py-3 text-left transition-colors hover:border-foreground/25 hover:bg-surface-2"
              >
                <span class="min-w-0">
                  <span class="mono block truncate text-sm text-foreground/90">vorn://{compute.name}.vorn</span>
                  <span class="block truncate text-xs text-dim">{matchDetail(compute)}</span>
                </span>
                <span class="mono shrink-0 text-[0.6rem] text-dim group-hover:text-muted" data-score>
                  {score}
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </DocPage>
  );
}
