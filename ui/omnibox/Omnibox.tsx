import { useEffect, useRef, useState } from 'preact/hooks';
import { useLatest } from '../hooks/useLatest';
import { listNameEntries } from '../bridge/commands';
import { termCache } from '../bridge/termCache';
import type { NameEntry } from '../bridge/types';
import { addressDisplayForm, schemeChip } from './display';
import { visitHistory } from './history';
import { DETECT_DELAY_MS, detectRealm, submissionFor } from './realm';
import type { RealmMatch } from './realm';
import { RealmTooltip } from './RealmTooltip';
import { BUILTIN_TERM } from '../bridge/resolver';
import { SuggestionList } from './SuggestionList';
import { stepSelection, suggest, termIndex } from './suggest';
import type { Suggestion } from './suggest';

const BUILTIN_ONLY = new Map([[BUILTIN_TERM.term, BUILTIN_TERM]]);

interface ListState {
  list: Suggestion[];
  open: boolean;
  /** The selected entry, or -1 when the field holds what was typed. */
  active: number;
}

const CLOSED: ListState = { list: [], open: false, active: -1 };

const SUGGESTIONS_ID = 'omnibox-suggestions';
const suggestionId = (i: number) => `omnibox-suggestion-${i}`;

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
  const displayNow = useLatest(displayUrl);
  // What the user typed since the field took the focus (null: nothing yet);
  // moving through the suggestions shows them in the field without losing it.
  const typedNow = useRef<string | null>(null);
  const names = useRef<readonly NameEntry[]>([]);
  const [suggestions, setSuggestionsState] = useState<ListState>(CLOSED);
  const suggestionsNow = useRef(suggestions);
  const setSuggestions = (next: ListState) => {
    suggestionsNow.current = next;
    setSuggestionsState(next);
  };

  const suggestionsFor = (typed: string): ListState => {
    const terms = termCache.peek();
    const list = suggest(typed, {
      names: names.current,
      terms: terms === null ? null : termIndex(terms),
      visits: visitHistory.read(),
    });
    return { list, open: list.length > 0, active: -1 };
  };

  const showInField = (value: string) => {
    textNow.current = value;
    setText(value);
  };

  const select = (active: number) => {
    const { list } = suggestionsNow.current;
    setSuggestions({ list, open: true, active });
    showInField(active >= 0 ? list[active]!.input : (typedNow.current ?? textNow.current));
  };

  const closeList = () => {
    if (suggestionsNow.current !== CLOSED) setSuggestions(CLOSED);
  };

  const openSuggestion = (suggestion: Suggestion) => {
    cancelDetection();
    closeList();
    onNavigate(suggestion.input);
    input.current?.blur();
  };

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
          // A suggestion shown by the arrow keys is not what the user typed.
          const found = detectRealm(typedNow.current ?? textNow.current, terms);
          setMatch(found);
          setTooltip(found !== null);
        })
        .catch(() => undefined);
    }, DETECT_DELAY_MS);
  };

  const showAddress = () => {
    cancelDetection();
    closeList();
    typedNow.current = null;
    showInField(addressDisplayForm(displayNow.current));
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
        match ? 'border-status-ok/40 bg-surface-2' : focused ? 'border-foreground/30 bg-surface-2' : 'border-border bg-surface'
      }`}
      onSubmit={(e) => {
        e.preventDefault();
        const { list, open, active } = suggestionsNow.current;
        if (open && active >= 0) {
          openSuggestion(list[active]!);
          return;
        }
        closeList();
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
        role="combobox"
        aria-label="Address"
        aria-autocomplete="list"
        aria-expanded={suggestions.open}
        aria-controls={suggestions.open ? SUGGESTIONS_ID : undefined}
        aria-activedescendant={suggestions.open && suggestions.active >= 0 ? suggestionId(suggestions.active) : undefined}
        aria-describedby={match && tooltip ? 'realm-tooltip' : undefined}
        placeholder={match ? 'what is your prompt?' : 'type a realm · nolt → query · x → vorn://x.vorn'}
        spellcheck={false}
        autocapitalize="off"
        autocomplete="off"
        class="mono min-w-0 flex-1 bg-transparent text-[0.85rem] text-foreground outline-none placeholder:text-dim"
        onInput={(e) => {
          const value = (e.currentTarget as HTMLInputElement).value;
          typedNow.current = value;
          showInField(value);
          setSuggestions(suggestionsFor(value));
          scheduleDetection();
        }}
        onKeyDown={(e) => {
          const { list, open, active } = suggestionsNow.current;
          if ((e.key === 'ArrowDown' || e.key === 'ArrowUp') && list.length > 0) {
            e.preventDefault();
            const by = e.key === 'ArrowDown' ? 1 : -1;
            select(open ? stepSelection(active, by, list.length) : by === 1 ? 0 : list.length - 1);
          } else if (e.key === 'Escape' && open) {
            e.preventDefault();
            setSuggestions({ list, open: false, active: -1 });
            showInField(typedNow.current ?? textNow.current);
          }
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
          // Names are read once per focus, never per key; the term index is
          // built now so that the first key does not pay for it.
          const terms = termCache.peek();
          if (terms !== null) termIndex(terms);
          listNameEntries()
            .then((entries) => {
              names.current = entries;
              const typed = typedNow.current;
              if (focusedNow.current && typed !== null && suggestionsNow.current.active < 0) setSuggestions(suggestionsFor(typed));
            })
            .catch(() => undefined);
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
      {((match && tooltip) || suggestions.open) && (
        <div class="pointer-events-none absolute left-0 right-0 top-full z-30 mt-[6px] flex flex-col items-start gap-[6px]">
          {match && tooltip && <RealmTooltip match={match} />}
          {suggestions.open && (
            <SuggestionList
              id={SUGGESTIONS_ID}
              optionId={suggestionId}
              list={suggestions.list}
              active={suggestions.active}
              onChoose={openSuggestion}
            />
          )}
        </div>
      )}
    </form>
  );
}
