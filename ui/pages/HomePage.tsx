import { Caption, CenteredPage } from './elements';
import { goesTo } from './navigation';
import type { Navigate } from './navigation';
import { REGISTRY_HOST } from './site';

export const BUILTIN_TILES: ReadonlyArray<readonly [name: string, hint: string]> = [
  ['home', 'this page'],
  ['vorn', `${REGISTRY_HOST} · Soon...`],
  ['nolt', 'term · search the registry'],
  ['registry', 'public computes + peers'],
  ['status', 'browser + nolt'],
  ['help', 'how vorn:// works'],
  ['settings', 'appearance · register terms'],
];

export function HomePage({ onNavigate }: { onNavigate: Navigate }) {
  return (
    <CenteredPage
      page="home"
      class="max-w-[36rem]"
      backdrop={
        <>
          <div aria-hidden="true" class="hero-glow absolute inset-0" />
          <div aria-hidden="true" class="lattice absolute inset-0" />
          <div aria-hidden="true" class="noise" />
        </>
      }
    >
      <Caption tracking="tracking-[0.28em]" class="pl-[0.28em]">
        Access the Vorn
      </Caption>
      {/* Letter spacing follows every letter, the last one too: the same space
          before the first keeps the word itself centred. */}
      <h1 class="mt-5 pl-[0.32em] text-[clamp(3rem,12vw,5.5rem)] font-thin leading-none tracking-[0.32em]" data-centred-word>
        NOLT
      </h1>
      <p class="mt-6 max-w-[28rem] leading-relaxed text-fg-55">
        Type a realm. Default scheme is <span class="mono text-foreground/85">vorn://</span>.
      </p>
      <p class="mono mt-3 text-sm text-muted">
        <span class="text-foreground/80">x</span>
        <span class="mx-2 text-dim">→</span>
        <span class="text-foreground/80">vorn://x.vorn</span>
      </p>
      <p class="mono mt-2 text-xs text-dim">
        <span class="text-foreground/70">Nolt → query</span>
        <span class="mx-2">·</span>
        <span class="text-foreground/70">term → registry</span>
      </p>
      <p class="mt-3 max-w-[24rem] text-xs text-dim">
        On the web: domains. On NOLT: <span class="text-muted">realms</span>. Register names to accept prompts.
      </p>
      <nav aria-label="Built-in sites" class="mt-10 flex w-full flex-col gap-2">
        {BUILTIN_TILES.map(([name, hint]) => (
          <button
            type="button"
            key={name}
            {...goesTo(onNavigate, name)}
            class="group flex w-full items-center justify-between gap-4 rounded-xl border border-border bg-surface px-4 py-3 text-left transition-colors hover:border-foreground/25 hover:bg-surface-2"
          >
            <span class="mono text-sm">vorn://{name}.vorn</span>
            <span class="text-right text-xs text-dim group-hover:text-foreground/55">{hint}</span>
          </button>
        ))}
      </nav>
      <p class="mono mt-10 pl-[0.2em] text-[0.6rem] uppercase tracking-[0.2em] text-dim">NOLT · Transact Security Layer</p>
    </CenteredPage>
  );
}
