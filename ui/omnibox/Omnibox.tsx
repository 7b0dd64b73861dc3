import { useEffect, useRef, useState } from 'preact/hooks';
import { termCache } from '../bridge/termCache';
import { addressDisplayForm, schemeChip } from './display';
import { DETECT_DELAY_MS, detectRealm, submissionFor } from './realm';
import type { RealmMatch } from './realm';
import { RealmTooltip } from './RealmTooltip';
import { BUILTIN_TERM } from '../bridge/resolver';

const BUILTIN_ONLY = new Map([[BUILTIN_TERM.term, BUILTIN_TERM]]);

export interface OmniboxProps {
  displayUrl: string;
  loading: boolean;
  onNavigate: (input: string) => void;
}

export function Omnibox({ displayUrl, loading, onNavigate }: OmniboxProps) {
  const [text, setText] = useState(() => addressDisplayForm(displayUrl));
  const [focused, setFocused] = useState(false);
  const [match, setMatch] = useState<RealmMatch | null>(null);
  const [tooltip, setTooltip] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const textNow = useRef(text);
  const focusedNow = useRef(false);
  // Set by a press that focuses the field, so its release keeps the selection.
  const keepSelectionOnRelease = useRef(false);
  const displayNow = useRef(displayUrl);
  displayNow.current = displayUrl;

  const cancelDetection = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };

  const scheduleDetection = () => {
    cancelDetection();
    timer.current = setTimeout(() => {
      timer.current = null;
      termCache
        .read()
        .then((terms) => {
          if (!focusedNow.current) return;
          const found = detectRealm(textNow.current, terms);
          setMatch(found);
          setTooltip(found !== null);
        })
        .catch(() => undefined);
    }, DETECT_DELAY_MS);
  };

  const showAddress = () => {
    cancelDetection();
    const shown = addressDisplayForm(displayNow.current);
    textNow.current = shown;
    setText(shown);
    setMatch(null);
    setTooltip(false);
  };

  useEffect(() => {
    // Written as an attribute: where the engine has a boolean `autocorrect`
    // property, setting the property to "off" would turn it on.
    input.current?.setAttribute('autocorrect', 'off');
    termCache.read().catch(() => undefined);
    const onKey = (e: KeyboardEvent) => {
      if ((e.metaKey || e.ctrlKey) && e.key.toLowerCase() === 'l') {
        e.preventDefault();
        input.current?.focus();
        input.current?.select();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      cancelDetection();
    };
  }, []);

  useEffect(() => {
    if (!focusedNow.current) showAddress();
  }, [displayUrl]);

  const chip = schemeChip(match, displayUrl, text);

  return (
    <form
      data-no-drag
      role="search"
      class={`titlebar-no-drag relative flex h-8 min-w-0 flex-1 items-center gap-2 rounded-full border px-3 py-1.5 transition-colors ${
        match
          ? 'border-status-ok/40 bg-surface-2'
          : focused
            ? 'border-foreground/30 bg-surface-2'
            : 'border-border bg-surface'
      }`}
      onSubmit={(e) => {
        e.preventDefault();
        // Return pressed inside the detection pause would otherwise submit
        // against the previous text's match; the cached map answers at once.
        let current = match;
        if (timer.current !== null) {
          cancelDetection();
          current = detectRealm(textNow.current, termCache.peek() ?? BUILTIN_ONLY);
        }
        const target = submissionFor(textNow.current, current);
        if (target === null) return;
        onNavigate(target);
        input.current?.blur();
      }}
    >
      <span
        data-scheme-chip={chip.scheme}
        title={chip.tooltip}
        class={`mono shrink-0 text-[0.65rem] uppercase tracking-widest ${chip.legacy ? 'text-chip-legacy' : 'text-foreground/70'}`}
      >
        {chip.text}
      </span>
      {match && (
        <span
          data-term-badge
          title={`Registered term · ${match.record.source}`}
          class="mono shrink-0 rounded-md bg-foreground/10 px-1.5 py-px text-[0.75rem] text-status-ok"
        >
          {match.term}.vorn
        </span>
      )}
      <input
        ref={input}
        type="text"
        value={text}
        aria-label="Address"
        aria-describedby={match && tooltip ? 'realm-tooltip' : undefined}
        placeholder={match ? 'what is your prompt?' : 'type a realm · nolt → query · x → vorn://x.vorn'}
        spellcheck={false}
        autocapitalize="off"
        autocomplete="off"
        class="mono min-w-0 flex-1 bg-transparent text-[0.85rem] text-foreground outline-none placeholder:text-dim"
        onInput={(e) => {
          const value = (e.currentTarget as HTMLInputElement).value;
          textNow.current = value;
          setText(value);
          scheduleDetection();
        }}
        onMouseDown={() => {
          if (!focusedNow.current) keepSelectionOnRelease.current = true;
        }}
        onMouseUp={(e) => {
          // The release of the focusing press would put a caret over the selection.
          if (keepSelectionOnRelease.current) e.preventDefault();
          keepSelectionOnRelease.current = false;
        }}
        onFocus={() => {
          focusedNow.current = true;
          setFocused(true);
          scheduleDetection();
          // Everything is selected at once, so the first key replaces the
          // address however fast it comes, and again at the next frame unless
          // a key already landed (selecting then would swallow what was typed).
          input.current?.select();
          const textAtFocus = textNow.current;
          requestAnimationFrame(() => {
            if (textNow.current === textAtFocus) input.current?.select();
          });
        }}
        onBlur={() => {
          focusedNow.current = false;
          setFocused(false);
          showAddress();
        }}
      />
      {loading && <span class="mono shrink-0 text-[0.6rem] uppercase text-dim">…</span>}
      {match && tooltip && <RealmTooltip match={match} />}
    </form>
  );
}
