import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { listTerms } from '../bridge/commands';
import type { TermRecord } from '../bridge/types';
import { useTheme } from '../theme/ThemeProvider';
import type { Theme } from '../theme/theme';
import { cx, DocPage, Strong } from './elements';
import { hasShell } from '../bridge/invoke';
import { GatewaySetting } from './GatewaySetting';
import { LiveTabsSetting } from './LiveTabsSetting';
import { RestoreTabsSetting } from './RestoreTabsSetting';
import { HistoryList } from './HistoryList';
import { RealmDataSettings } from './RealmDataSettings';
import { YourNames } from './NamesAndHistory';
import { REGISTRY_HOST } from './site';
import { fillerWordListing, sortTerms, termKey } from './settingsText';

function Box({ title, first = false, children }: { title: string; first?: boolean; children?: ComponentChildren }) {
  return (
    <section class={cx('rounded-xl border border-border bg-surface p-5', first ? 'mt-10' : 'mt-6')}>
      <h2 class="mono text-[0.65rem] uppercase tracking-[0.2em] text-muted">{title}</h2>
      <div class="mt-2 text-sm text-muted">{children}</div>
    </section>
  );
}

function ThemeButton({ value, label }: { value: Theme; label: string }) {
  const { theme, setTheme } = useTheme();
  const on = theme === value;
  return (
    <button
      type="button"
      aria-pressed={on}
      onClick={() => setTheme(value)}
      class={cx(
        'rounded-full border px-4 py-2 transition-colors',
        on ? 'border-foreground bg-foreground text-background' : 'border-border text-muted hover:bg-surface-2',
      )}
    >
      {label}
    </button>
  );
}

function TermList({ terms }: { terms: TermRecord[] | null }) {
  if (terms === null || terms.length === 0) {
    return <p class="mt-6">No network terms loaded yet.</p>;
  }
  return (
    <ul class="mt-6 space-y-2" aria-label="Network terms">
      {terms.map((t) => (
        <li key={termKey(t)} class="rounded-lg border border-border bg-background px-3 py-2">
          <div class="flex flex-wrap items-baseline gap-x-2">
            <span class="mono min-w-0 break-all text-sm text-foreground">{t.term}</span>
            <span class="text-[0.65rem] text-dim">
              {t.handler} · {t.source}
            </span>
          </div>
          {t.description && <p class="truncate text-xs text-dim">{t.description}</p>}
        </li>
      ))}
    </ul>
  );
}

export function SettingsPage() {
  const [terms, setTerms] = useState<TermRecord[] | null>(null);

  useEffect(() => {
    let current = true;
    listTerms().then(
      (list) => current && setTerms(sortTerms(Array.isArray(list) ? list : [])),
      () => current && setTerms([]),
    );
    return () => {
      current = false;
    };
  }, []);

  return (
    <DocPage page="settings" caption="vorn://settings.vorn" title="Settings" lead="Appearance and network terms for this machine.">
      <Box title="Appearance" first>
        <p>Light or dark chrome. Preference is saved on this machine.</p>
        <div class="mt-4 flex gap-2" role="group" aria-label="Theme">
          <ThemeButton value="light" label="Light" />
          <ThemeButton value="dark" label="Dark" />
        </div>
      </Box>
      <Box title="Gateway">
        <GatewaySetting />
      </Box>
      {hasShell() && (
        <Box title="Tabs">
          <p>The tabs open when NOLT closes, with their history, come back when it starts again.</p>
          <RestoreTabsSetting />
        </Box>
      )}
      <Box title="Term registry">
        <p>
          First word is the <Strong>term</Strong> (realm). The rest is the <Strong>query</Strong>. Only network terms work — you cannot
          register your own. Third parties (e.g. Google) appear only after they register on the public nolt.
        </p>
        <pre class="mono mt-3 overflow-x-auto rounded-lg bg-background p-3 text-[0.7rem] text-foreground/75">
          {'Nolt -> search the registry for garage\nHey Nolt, find garage'}
        </pre>
        <TermList terms={terms} />
        <p class="mono mt-4 text-[0.6rem] text-dim">Read-only · built-in + public nolt computes · register at {REGISTRY_HOST}/registry</p>
      </Box>
      <Box title="Your names">
        <YourNames />
      </Box>
      <Box title="History">
        <HistoryList />
      </Box>
      {hasShell() && (
        <Box title="Live realm tabs">
          <LiveTabsSetting />
        </Box>
      )}
      {hasShell() && (
        <Box title="Realm data">
          <p>What realms keep on this machine: sign-ins, storage and the cache of their pages.</p>
          <RealmDataSettings />
        </Box>
      )}
      <Box title="Filler words">
        <p>
          Stripped from speech before the term (and leading query connectors after). Example:{' '}
          <span class="mono">Hey Nolt, find me a garage</span> → term <span class="mono">nolt</span>, query{' '}
          <span class="mono">garage…</span>
        </p>
        <p class="mt-3 text-xs leading-relaxed text-dim" data-filler-words>
          {fillerWordListing()}
        </p>
      </Box>
    </DocPage>
  );
}
