import type { RefObject } from 'preact';
import { useLayoutEffect, useState } from 'preact/hooks';
import { listPlacement } from './placement';
import type { ListPlacement } from './placement';
import { typedParts } from './suggest';
import type { Suggestion } from './suggest';

export interface SuggestionListProps {
  id: string;
  optionId: (index: number) => string;
  list: readonly Suggestion[];
  active: number;
  /** What the list was made for; its part of each entry is shown in bold. */
  typed: string;
  /** The address field's frame, which the list hangs from. */
  anchor: RefObject<HTMLElement | null>;
  onChoose: (suggestion: Suggestion) => void;
}

/** Measured when the list opens and again when the window changes size. */
function usePlacement(anchor: RefObject<HTMLElement | null>): ListPlacement | null {
  const [placement, setPlacement] = useState<ListPlacement | null>(null);
  useLayoutEffect(() => {
    const measure = () => {
      const box = anchor.current?.getBoundingClientRect();
      if (box) setPlacement(listPlacement(box, document.documentElement.clientWidth));
    };
    measure();
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, []);
  return placement;
}

function TypedText({ text, typed }: { text: string; typed: string }) {
  return (
    <>
      {typedParts(text, typed).map((part, i) =>
        part.typed ? (
          <strong key={i} class="font-bold">
            {part.text}
          </strong>
        ) : (
          part.text
        ),
      )}
    </>
  );
}

/**
 * The listbox under the address field; the field keeps the focus and names
 * the active option. Opaque, whatever the engine does with the blur behind
 * it, so page text never shows through the rows. Its layout and style are
 * its own (a keystroke relays out the rows only); its painting is not: the
 * engine, painting without a GPU, then left the box and its shadow on
 * screen once the list closed.
 */
export function SuggestionList({ id, optionId, list, active, typed, anchor, onChoose }: SuggestionListProps) {
  const placement = usePlacement(anchor);
  return (
    <ul
      id={id}
      role="listbox"
      aria-label="Suggestions"
      data-overlay
      class="chrome-solid pointer-events-auto w-full overflow-hidden rounded-xl [contain:layout_style] border border-border py-1 shadow-lg"
      style={placement ? { marginLeft: `${placement.offset}px`, width: `${placement.width}px` } : undefined}
    >
      {list.map((s, i) => {
        const on = i === active;
        return (
          <li
            // By place: the next keystroke rewrites the texts of the same rows.
            key={i}
            id={optionId(i)}
            role="option"
            aria-selected={on}
            data-suggestion-kind={s.kind}
            class={`flex cursor-pointer items-baseline gap-3 px-3 py-1.5 ${on ? 'bg-option-active text-option-active-fg' : 'text-foreground hover:bg-surface-2'}`}
            // The field must keep the focus, or its blur would close the list before the click.
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => onChoose(s)}
          >
            <span
              data-why
              class={`mono w-[4.5rem] shrink-0 truncate text-[0.6rem] uppercase tracking-wider ${on ? 'text-option-active-muted' : 'text-muted'}`}
            >
              {s.why}
            </span>
            {/* The main text takes the room it needs; the destination gets what is left. */}
            <span data-text class="mono min-w-0 shrink truncate text-[0.8rem]">
              <TypedText text={s.text} typed={typed} />
            </span>
            {s.goes !== '' && s.goes !== s.text && s.goes !== s.input && (
              <span
                data-goes
                class={`mono min-w-0 flex-[1_1_0] truncate text-right text-[0.7rem] ${on ? 'text-option-active-muted' : 'text-muted'}`}
              >
                {s.goes}
              </span>
            )}
          </li>
        );
      })}
    </ul>
  );
}
