import { useRef } from 'preact/hooks';
import { listNameEntries } from '../bridge/commands';
import { termCache } from '../bridge/termCache';
import type { NameEntry } from '../bridge/types';
import { visitHistory } from './history';
import type { VisitHistory } from './history';
import { suggest, termIndex } from './suggest';
import type { Suggestion } from './suggest';
import { useCurrentState } from '../hooks/useCurrentState';

export interface SuggestionsState {
  list: readonly Suggestion[];
  open: boolean;
  /** The selected entry, or -1 when the field holds what was typed. */
  active: number;
  /** The text the list was made for. */
  typed: string;
}

export const CLOSED: SuggestionsState = { list: [], open: false, active: -1, typed: '' };

export interface SuggestionEffects {
  readNames: () => Promise<readonly NameEntry[]>;
  history: Pick<VisitHistory, 'read' | 'forget'>;
  now: () => number;
}

const PAGE_EFFECTS: SuggestionEffects = { readNames: listNameEntries, history: visitHistory, now: Date.now };

/**
 * The suggestion list of the address field: what it shows, which entry is
 * selected, and the sources it draws on. The local names are read once per
 * focus (`prepare`), never per key; the term list and the history are
 * read from memory on each key.
 */
export function useSuggestions(effects: SuggestionEffects = PAGE_EFFECTS) {
  const [state, set, now] = useCurrentState<SuggestionsState>(CLOSED);
  const names = useRef<readonly NameEntry[]>([]);

  const listFor = (typed: string): readonly Suggestion[] => {
    const terms = termCache.peek();
    return suggest(typed, {
      names: names.current,
      terms: terms === null ? null : termIndex(terms),
      visits: effects.history.read(),
      now: effects.now(),
    });
  };

  /** Shows the suggestions for `typed`, none selected, and answers them. */
  const show = (typed: string): readonly Suggestion[] => {
    const list = listFor(typed);
    set(list.length === 0 ? CLOSED : { list, open: true, active: -1, typed });
    return list;
  };

  return {
    state,
    now,
    show,
    select: (active: number) => set({ ...now.current, open: true, active }),
    /** Closes the list and forgets it; the next key makes a new one. */
    close: () => set(CLOSED),
    /** Closes the list but keeps it, for Up or Down to open again. */
    hide: () => set({ ...now.current, open: false, active: -1 }),
    /**
     * Reads the names and builds the term index, so that the first key pays
     * for neither; `loaded` runs when the names are in.
     */
    prepare(loaded: () => void): void {
      const terms = termCache.peek();
      if (terms !== null) termIndex(terms);
      effects
        .readNames()
        .then((entries) => {
          names.current = entries;
          loaded();
        })
        .catch(() => undefined);
    },
    /**
     * Removes the history entry behind the selected suggestion and shows the
     * list for `typed` again, the selection kept in place. Answers the entry
     * now selected (null: none), or undefined when nothing was removed.
     */
    forgetSelected(typed: string): Suggestion | null | undefined {
      const { list, active } = now.current;
      const address = list[active]?.visited;
      if (address === undefined || address === null) return undefined;
      effects.history.forget(address);
      const next = listFor(typed);
      const selected = Math.min(active, next.length - 1);
      set(next.length === 0 ? CLOSED : { list: next, open: true, active: selected, typed });
      return next[selected] ?? null;
    },
  };
}
