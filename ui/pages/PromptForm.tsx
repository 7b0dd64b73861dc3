import { useEffect, useRef } from 'preact/hooks';
import { useKeyedState } from '../hooks/useKeyedState';
import type { TermHit } from '../bridge/types';
import { promptUrl } from '../omnibox/realm';
import { trim } from '../bridge/termText';
import { Caption, CenteredPage, Title } from './elements';
import { mayClaimFocus } from './focusClaim';
import { goesTo } from './navigation';
import type { Navigate } from './navigation';
import { promptPlaceholder } from './pageChoice';

export function PromptForm({ hit, onNavigate }: { hit: TermHit; onNavigate: Navigate }) {
  // A new hit replaces whatever was typed: the address is the source of truth.
  const [text, setText] = useKeyedState(`${hit.label}\n${hit.query ?? ''}`, () => hit.query ?? '');
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (mayClaimFocus(input.current)) input.current?.focus();
  }, [hit.label]);

  const submit = (e: Event) => {
    e.preventDefault();
    const prompt = trim(text);
    if (prompt.length === 0) return;
    onNavigate(promptUrl(hit.label, prompt));
  };

  return (
    <CenteredPage page="prompt">
      <Caption tone="text-status-ok">vorn://{hit.label}.vorn</Caption>
      <Title class="mt-4">{hit.label}</Title>
      <p class="mono mt-2 text-sm text-status-ok">{hit.label} realm found!</p>
      <p class="mt-2 max-w-[28rem] text-fg-55">{hit.description || 'Registered term — send a prompt to this realm.'}</p>
      <form class="mt-10 flex w-full max-w-[32rem] flex-col gap-3" onSubmit={submit}>
        <label for="nolt-prompt" class="mono text-[0.65rem] uppercase tracking-widest text-muted">
          What is your prompt?
        </label>
        <input
          id="nolt-prompt"
          ref={input}
          type="text"
          autocomplete="off"
          spellcheck={false}
          value={text}
          onInput={(e) => setText((e.currentTarget as HTMLInputElement).value)}
          placeholder={promptPlaceholder(hit.handler)}
          class="rounded-full border border-border bg-surface px-5 py-3 text-sm outline-none transition-colors placeholder:text-dim focus:border-foreground/30 focus-visible:ring-2 focus-visible:ring-foreground/20"
        />
        <button type="submit" class="btn btn-primary">
          Send to {hit.label}
        </button>
      </form>
      <p class="mono mt-8 max-w-[28rem] text-[0.65rem] text-dim">
        tip · try{' '}
        <button type="button" class="text-muted underline-offset-2 hover:underline" {...goesTo(onNavigate, `${hit.label} -> `)}>
          {hit.label} → your query
        </button>{' '}
        in the omnibox
      </p>
    </CenteredPage>
  );
}
