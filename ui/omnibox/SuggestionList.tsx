import { KIND_TEXT } from './suggest';
import type { Suggestion } from './suggest';

export interface SuggestionListProps {
  id: string;
  optionId: (index: number) => string;
  list: readonly Suggestion[];
  active: number;
  onChoose: (suggestion: Suggestion) => void;
}

/** The listbox under the address field; the field keeps the focus and names the active option. */
export function SuggestionList({ id, optionId, list, active, onChoose }: SuggestionListProps) {
  return (
    <ul
      id={id}
      role="listbox"
      aria-label="Suggestions"
      class="pointer-events-auto w-full overflow-hidden rounded-xl [contain:content] border border-border bg-chrome py-1 shadow-lg"
    >
      {list.map((s, i) => (
        <li
          // By place: the next keystroke rewrites the texts of the same rows.
          key={i}
          id={optionId(i)}
          role="option"
          aria-selected={i === active}
          data-suggestion-kind={s.kind}
          class={`flex cursor-pointer items-baseline gap-3 px-3 py-1.5 ${i === active ? 'bg-surface-2' : 'hover:bg-surface'}`}
          // The field must keep the focus, or its blur would close the list before the click.
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => onChoose(s)}
        >
          <span class="mono w-[4.5rem] shrink-0 text-[0.6rem] uppercase tracking-wider text-muted">{KIND_TEXT[s.kind]}</span>
          <span class="mono min-w-0 shrink truncate text-[0.8rem] text-foreground">{s.text}</span>
          {s.goes && s.goes !== s.text && s.goes !== s.input && (
            <span class="mono ml-auto min-w-0 shrink truncate text-[0.7rem] text-muted">{s.goes}</span>
          )}
        </li>
      ))}
    </ul>
  );
}
