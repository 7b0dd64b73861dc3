import { useEffect, useState } from 'preact/hooks';
import { registrySnapshot } from '../bridge/commands';
import type { RegistrySnapshot, TermHit } from '../bridge/types';
import { Caption, CenteredPage, Pill, Title } from './elements';
import { goesTo } from './navigation';
import type { Navigate } from './navigation';
import { termPageKind } from './pageChoice';
import { PromptForm } from './PromptForm';
import { RealmBadges } from './RealmBadges';
import { SearchPage } from './SearchPage';

function QueryBox({ query }: { query: string }) {
  return (
    <div class="mt-6 w-full max-w-[32rem] rounded-xl border border-border bg-surface px-5 py-4 text-left text-sm break-words text-foreground/80">
      {query}
    </div>
  );
}

function CommercePage({ hit, onNavigate }: { hit: TermHit; onNavigate: Navigate }) {
  return (
    <CenteredPage page="shop">
      <Caption>vorn://{hit.label}.vorn</Caption>
      <RealmBadges realm={hit.label} class="mt-3" />
      <Title class="mt-4">Shop</Title>
      <p class="mt-3 max-w-[28rem] text-fg-55">
        Realm <span class="mono text-foreground/80">{hit.label}</span> is registered for commerce prompts.
      </p>
      <QueryBox query={hit.query} />
      <p class="mt-6 max-w-[28rem] text-xs text-dim">
        No shop backend is wired yet — the term is registered so the prompt is accepted. Connect a provider when ready.
      </p>
      <div class="mt-8">
        <Pill {...goesTo(onNavigate, hit.label)}>New prompt</Pill>
      </div>
    </CenteredPage>
  );
}

function DeliveredPage({ hit, onNavigate }: { hit: TermHit; onNavigate: Navigate }) {
  return (
    <CenteredPage page="delivered">
      <Caption>vorn://{hit.label}.vorn</Caption>
      <RealmBadges realm={hit.label} class="mt-3" />
      <Title class="mt-4">{hit.label}</Title>
      <p class="mt-2 text-xs text-dim">
        {hit.source} · {hit.handler}
      </p>
      <QueryBox query={hit.query} />
      <p class="mt-6 max-w-[28rem] text-sm text-fg-55">
        Prompt delivered to the <span class="mono text-foreground/80">{hit.label}</span> realm. Content handlers plug in here as the nolt
        grows.
      </p>
      <div class="mt-8 flex flex-wrap justify-center gap-3">
        <Pill {...goesTo(onNavigate, hit.label)}>New prompt</Pill>
        <Pill {...goesTo(onNavigate, 'registry')}>Registry</Pill>
      </div>
    </CenteredPage>
  );
}

/**
 * A registered term. The registry search keeps its last snapshot while a new
 * one loads, so this component stays mounted across term hits of one tab and
 * follows the hit's fields instead of being rebuilt.
 */
export function TermPage({ hit, onNavigate }: { hit: TermHit; onNavigate: Navigate }) {
  const isSearch = hit.handler === 'nolt';
  // The snapshot remembers which visit (hit) it was fetched for, so the page
  // knows it is searching from the very render that brings a new query, and
  // never flashes "No computes matched" for a query not yet searched. Each
  // navigation brings a fresh hit, so a reload searches again too.
  const key = isSearch ? hit : null;
  const [search, setSearch] = useState<{ snapshot: RegistrySnapshot | null; key: TermHit | null }>({
    snapshot: null,
    key: null,
  });
  const searching = isSearch && search.key !== key;

  useEffect(() => {
    if (key === null) return;
    let current = true;
    registrySnapshot().then(
      (snapshot) => current && setSearch({ snapshot, key }),
      () => current && setSearch({ snapshot: null, key }),
    );
    return () => {
      current = false;
    };
  }, [key]);

  switch (termPageKind(hit)) {
    case 'prompt':
      return <PromptForm hit={hit} onNavigate={onNavigate} />;
    case 'search':
      return <SearchPage query={hit.query} snapshot={search.snapshot} searching={searching} onNavigate={onNavigate} />;
    case 'shop':
      return <CommercePage hit={hit} onNavigate={onNavigate} />;
    default:
      return <DeliveredPage hit={hit} onNavigate={onNavigate} />;
  }
}
