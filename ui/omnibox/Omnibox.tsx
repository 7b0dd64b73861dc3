import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { TargetedInputEvent, TargetedKeyboardEvent, TargetedSubmitEvent } from 'preact';
import { useCurrentState } from '../hooks/useCurrentState';
import { useLatest } from '../hooks/useLatest';
import { useSuggestions } from './useSuggestions';
import { useOverlay } from '../content/overlay';
import { termCache } from '../bridge/termCache';
import { addressDisplayForm, schemeChip } from './display';
import { DETECT_DELAY_MS, detectRealm, submissionFor } from './realm';
import type { RealmMatch } from './realm';
import { RealmTooltip } from './RealmTooltip';
import { BUILTIN_TERM } from '../bridge/resolver';
import { SuggestionList } from './SuggestionList';
import { inlineCompletion, stepSelection } from './suggest';
import type { Suggestion } from './suggest';

const BUILTIN_ONLY = new Map([[BUILTIN_TERM.term, BUILTIN_TERM]]);

const SUGGESTIONS_ID = 'omnibox-suggestions';

/** Whether two matches show the same: the same realm with the same record (the prompt is not shown). */
const sameRealm = (a: RealmMatch | null, b: RealmMatch | null) =>
  a === b || (a !== null && b !== null && a.term === b.term && a.record === b.record);
const suggestionId = (i: number) => `omnibox-suggestion-${i}`;

export interface OmniboxProps {
  displayUrl: string;
  /** The rest of a content page's address after `displayUrl`, shown after the field while it is not focused; never edited or submitted. */
  breadcrumb?: string;
  loading: boolean;
  onNavigate: (input: string) => void;
  /** The content's zoom when it is not 100 % ("110 %"), shown as a button that resets it. */
  zoom?: { text: string; onReset: () => void } | null;
  /** Each new value takes the focus and selects the address, as Ctrl+L does (a new tab asks so). */
  focusRequest?: number;
  /** The tab whose address the field holds: another tab never inherits what was typed for this one. */
  tabId?: string;
}

/** The keys that take the address field, as in every browser: Ctrl+L, Alt+D and F6. */
export function isAddressKey(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>): boolean {
  const key = e.key.toLowerCase();
  if ((e.metaKey || e.ctrlKey) && !e.altKey) return key === 'l';
  if (e.altKey) return key === 'd' && !e.shiftKey && !e.ctrlKey && !e.metaKey;
  return e.key === 'F6' && !e.shiftKey;
}

/** Whether a key accepts the completion shown after the caret: Tab, or Right at its end. */
function acceptsCompletion(e: KeyboardEvent, field: HTMLInputElement): boolean {
  if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return false;
  if (e.key !== 'Tab' && e.key !== 'ArrowRight') return false;
  return field.selectionEnd === field.value.length && field.selectionStart !== field.selectionEnd;
}

export function Omnibox({ displayUrl, breadcrumb = '', loading, onNavigate, zoom = null, focusRequest = 0, tabId = '' }: OmniboxProps) {
  const [text, setText, textNow] = useCurrentState(() => addressDisplayForm(displayUrl));
  const [focused, setFocused, focusedNow] = useCurrentState(false);
  // The realm found in what was typed: `matchNow` the latest, with the
  // prompt read so far, for Return; `match` what the field shows of it
  // (the realm and its record), which a longer prompt leaves as it is, so
  // the detection after each key renders nothing.
  const [match, setShownMatch] = useState<RealmMatch | null>(null);
  const matchNow = useRef<RealmMatch | null>(null);
  const setMatch = (found: RealmMatch | null) => {
    matchNow.current = found;
    setShownMatch((shown) => (sameRealm(shown, found) ? shown : found));
  };
  const [tooltip, setTooltip] = useState(false);
  const suggestions = useSuggestions();
  const form = useRef<HTMLFormElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // Set by a press that focuses the field, so its release keeps the selection.
  const keepSelectionOnRelease = useRef(false);
  const displayNow = useLatest(displayUrl);
  // What the user typed since the field took the focus (null: nothing yet);
  // moving through the suggestions or completing inline shows more in the
  // field without losing it.
  const typedNow = useRef<string | null>(null);
  // The field's text while it holds the top suggestion completed inline.
  const completedNow = useRef<string | null>(null);

  const showTyped = () => {
    completedNow.current = null;
    setText(typedNow.current ?? textNow.current);
  };

  const select = (active: number) => {
    suggestions.select(active);
    if (active >= 0) {
      completedNow.current = null;
      setText(suggestions.now.current.list[active]!.input);
    } else {
      showTyped();
    }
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

  const openSuggestion = (suggestion: Suggestion) => {
    cancelDetection();
    suggestions.close();
    onNavigate(suggestion.input);
    input.current?.blur();
  };

  const showAddress = () => {
    cancelDetection();
    suggestions.close();
    typedNow.current = null;
    completedNow.current = null;
    setText(addressDisplayForm(displayNow.current));
    setMatch(null);
    setTooltip(false);
  };

  /** Takes the completion shown after the caret as typed. */
  const acceptCompletion = (field: HTMLInputElement) => {
    const full = field.value;
    completedNow.current = null;
    typedNow.current = full;
    field.setSelectionRange(full.length, full.length);
    setText(full);
    suggestions.show(full);
    scheduleDetection();
  };

  const onFieldInput = (e: TargetedInputEvent<HTMLInputElement>) => {
    const field = e.currentTarget;
    const typed = field.value;
    typedNow.current = typed;
    completedNow.current = null;
    const list = suggestions.show(typed);
    // Only a key that adds at the end completes: deleting the completion
    // must not bring it back, nor a paste or a word being composed.
    const adding = e.inputType === 'insertText' && !e.isComposing && field.selectionEnd === typed.length;
    const full = adding ? inlineCompletion(typed, list[0]) : null;
    if (full !== null) {
      // One edit puts the rest after the caret and selects it.
      field.setRangeText(full.slice(typed.length), typed.length, typed.length, 'select');
      completedNow.current = full;
    }
    setText(full ?? typed);
    scheduleDetection();
  };

  const onFieldKeyDown = (e: TargetedKeyboardEvent<HTMLInputElement>) => {
    const field = e.currentTarget;
    const { list, open, active } = suggestions.now.current;
    if ((e.key === 'ArrowDown' || e.key === 'ArrowUp') && list.length > 0) {
      e.preventDefault();
      const by = e.key === 'ArrowDown' ? 1 : -1;
      select(open ? stepSelection(active, by, list.length) : by === 1 ? 0 : list.length - 1);
    } else if (completedNow.current !== null && field.value === completedNow.current && acceptsCompletion(e, field)) {
      e.preventDefault();
      acceptCompletion(field);
    } else if (e.key === 'Escape') {
      // The first Escape closes the list and drops the completion; the
      // next one brings back the tab's address, all selected.
      if (open) {
        e.preventDefault();
        suggestions.hide();
        showTyped();
      } else if (typedNow.current !== null) {
        e.preventDefault();
        showAddress();
        // Shown and selected at once, not at the next render, so a key that
        // follows at once replaces the address rather than joining it.
        field.value = textNow.current;
        field.select();
      }
    } else if (e.key === 'Delete' && e.shiftKey && open && active >= 0) {
      const selected = suggestions.forgetSelected(typedNow.current ?? '');
      if (selected === undefined) return;
      e.preventDefault();
      if (selected === null) showTyped();
      else setText(selected.input);
    }
  };

  const onFieldFocus = () => {
    setFocused(true);
    scheduleDetection();
    suggestions.prepare(() => {
      const typed = typedNow.current;
      // Names arriving after a key was typed join the list it shows.
      if (focusedNow.current && typed !== null && suggestions.now.current.active < 0 && completedNow.current === null)
        suggestions.show(typed);
    });
    // Everything is selected at once, so the first key replaces the
    // address however fast it comes, and again at the next frame unless
    // a key already landed (selecting then would swallow what was typed).
    input.current?.select();
    const textAtFocus = textNow.current;
    // Not once the field has lost the focus: select() would take it back,
    // after a Return within the frame had sent the address and blurred it.
    requestAnimationFrame(() => {
      if (focusedNow.current && textNow.current === textAtFocus) input.current?.select();
    });
  };

  const onFieldBlur = () => {
    setFocused(false);
    showAddress();
  };

  const onSubmit = (e: TargetedSubmitEvent<HTMLFormElement>) => {
    e.preventDefault();
    const { list, open, active } = suggestions.now.current;
    if (open && active >= 0) {
      openSuggestion(list[active]!);
      return;
    }
    // The completion shown in the field is the top suggestion's: open it as it is.
    if (open && completedNow.current !== null && textNow.current === completedNow.current && list[0]) {
      openSuggestion(list[0]);
      return;
    }
    suggestions.close();
    // Return pressed inside the detection pause would otherwise submit
    // against the previous text's match; the cached map answers at once.
    let current = matchNow.current;
    if (timer.current !== null) {
      cancelDetection();
      current = detectRealm(textNow.current, termCache.peek() ?? BUILTIN_ONLY);
    }
    const target = submissionFor(textNow.current, current);
    if (target === null) return;
    onNavigate(target);
    input.current?.blur();
  };

  const focusAddress = () => {
    input.current?.focus();
    input.current?.select();
  };

  useEffect(() => {
    // Written as an attribute: where the engine has a boolean `autocorrect`
    // property, setting the property to "off" would turn it on.
    input.current?.setAttribute('autocorrect', 'off');
    termCache.read().catch(() => undefined);
    const onKey = (e: KeyboardEvent) => {
      if (isAddressKey(e)) {
        e.preventDefault();
        focusAddress();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      cancelDetection();
    };
  }, []);

  // Another tab: the field lets go (its blur shows that tab's address).
  useLayoutEffect(() => {
    if (focusedNow.current) input.current?.blur();
  }, [tabId]);

  // At commit rather than after the next paint: Ctrl+L pressed as the tab
  // changes must find the new address in the field, not the last one.
  useLayoutEffect(() => {
    if (!focusedNow.current) showAddress();
  }, [displayUrl]);

  // After the effect above, so that the field holds the new tab's address when it is selected.
  useLayoutEffect(() => {
    if (focusRequest > 0) focusAddress();
  }, [focusRequest]);

  const chip = schemeChip(match, displayUrl, text);
  const { list, open, active, typed } = suggestions.state;
  useOverlay(open || (match !== null && tooltip));
  const crumb = focused ? '' : breadcrumb;
  // The rows are made again only when what they show changes: a render for
  // the realm hint (which lands after every key) leaves them alone.
  const chooseNow = useLatest(openSuggestion);
  const choose = useRef((suggestion: Suggestion) => chooseNow.current(suggestion)).current;
  const rows = useMemo(
    () =>
      open ? (
        <SuggestionList
          id={SUGGESTIONS_ID}
          optionId={suggestionId}
          list={list}
          active={active}
          typed={typed}
          anchor={form}
          onChoose={choose}
        />
      ) : null,
    [open, list, active, typed],
  );

  return (
    <form
      ref={form}
      data-no-drag
      role="search"
      class={`titlebar-no-drag relative flex h-8 min-w-0 flex-1 items-center gap-2 rounded-full border px-3 py-1.5 transition-colors ${
        match ? 'border-status-ok/40 bg-surface-2' : focused ? 'border-foreground/30 bg-surface-2' : 'border-border bg-surface'
      }`}
      onSubmit={onSubmit}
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
        aria-autocomplete="both"
        aria-expanded={open}
        aria-controls={open ? SUGGESTIONS_ID : undefined}
        aria-activedescendant={open && active >= 0 ? suggestionId(active) : undefined}
        aria-describedby={match && tooltip ? 'realm-tooltip' : undefined}
        placeholder={match ? 'what is your prompt?' : 'type a realm · nolt → query · x → vorn://x.vorn'}
        spellcheck={false}
        autocapitalize="off"
        autocomplete="off"
        class={`mono min-w-0 bg-transparent text-[0.85rem] text-foreground outline-none placeholder:text-dim ${crumb ? 'shrink-0' : 'flex-1'}`}
        // Sized to its text, the field leaves the breadcrumb right after the address.
        style={crumb ? { width: `${text.length + 1}ch` } : undefined}
        onInput={onFieldInput}
        onKeyDown={onFieldKeyDown}
        onMouseDown={() => {
          if (!focusedNow.current) keepSelectionOnRelease.current = true;
        }}
        onMouseUp={(e) => {
          // The release of the focusing press would put a caret over the selection.
          if (keepSelectionOnRelease.current) e.preventDefault();
          keepSelectionOnRelease.current = false;
        }}
        onFocus={onFieldFocus}
        onBlur={onFieldBlur}
      />
      {/* Not `crumb && …`: an empty text would be written again at every render. */}
      {crumb !== '' ? (
        <span
          data-breadcrumb
          class="mono min-w-0 flex-1 cursor-text select-none truncate text-[0.85rem] text-dim"
          title={crumb}
          onMouseDown={(e) => {
            // A press on the path edits the address, which is all the field takes.
            e.preventDefault();
            input.current?.focus();
          }}
        >
          {crumb}
        </span>
      ) : null}
      {zoom !== null && (
        <button
          type="button"
          data-zoom
          class="mono shrink-0 rounded-full border border-border px-2 py-[1px] text-[0.65rem] text-muted transition-colors hover:bg-surface-2 hover:text-foreground"
          aria-label={`Zoom ${zoom.text}, reset to 100 %`}
          title="Reset the zoom to 100 %"
          onClick={zoom.onReset}
        >
          {zoom.text}
        </button>
      )}
      {loading && <span class="mono shrink-0 text-[0.6rem] uppercase text-dim">…</span>}
      {((match && tooltip) || open) && (
        <div class="pointer-events-none absolute left-0 right-0 top-full z-30 mt-[6px] flex flex-col items-start gap-[6px]">
          {match && tooltip && <RealmTooltip match={match} />}
          {rows}
        </div>
      )}
    </form>
  );
}
