// Elements every page shares: caption, title, the two page frames, pills,
// in-text link buttons, preformatted examples and web links.

import type { ComponentChildren } from 'preact';

type Kids = { children?: ComponentChildren; class?: string };

function cx(...parts: Array<string | false | null | undefined>): string {
  return parts.filter(Boolean).join(' ');
}

/** `tone` and `tracking` replace the defaults rather than compete with them. */
export function Caption({
  children,
  class: extra,
  tone = 'text-muted',
  tracking = 'tracking-[0.25em]',
}: Kids & { tone?: string; tracking?: string }) {
  return <p class={cx('mono text-[0.65rem] uppercase', tracking, tone, extra)}>{children}</p>;
}

export function Title({ children, class: extra }: Kids) {
  return <h1 class={cx('text-3xl font-thin tracking-wide', extra)}>{children}</h1>;
}

/** Help, registry, settings and status: a reading column with caption, title and lead. */
export function DocPage({
  page,
  caption,
  title,
  lead,
  wide = false,
  children,
}: {
  page: string;
  caption: string;
  title: string;
  lead?: ComponentChildren;
  wide?: boolean;
  children?: ComponentChildren;
}) {
  return (
    <article data-page={page} class={cx('mx-auto w-full px-6 py-12', wide ? 'max-w-[48rem]' : 'max-w-[42rem]')}>
      <Caption>{caption}</Caption>
      <Title class="mt-3">{title}</Title>
      {lead !== undefined && <p class="mt-3 text-muted">{lead}</p>}
      {children}
    </article>
  );
}

/** Home, site, notice and the result pages: content centred both ways. */
export function CenteredPage({
  page,
  children,
  backdrop,
  class: extra,
}: {
  page: string;
  children?: ComponentChildren;
  backdrop?: ComponentChildren;
  class?: string;
}) {
  return (
    <article
      data-page={page}
      class="relative isolate flex min-h-full w-full flex-col items-center justify-center overflow-hidden px-6 py-16 text-center"
    >
      {backdrop}
      <div class={cx('relative flex w-full flex-col items-center', extra)}>{children}</div>
    </article>
  );
}

/** What a button does when pressed; a control that goes elsewhere takes all three (see goesTo). */
interface Presses {
  onClick: (e: MouseEvent) => void;
  onAuxClick?: (e: MouseEvent) => void;
  onMouseDown?: (e: MouseEvent) => void;
}

export function Pill({
  children,
  small = false,
  class: extra,
  ...presses
}: Presses & {
  children?: ComponentChildren;
  small?: boolean;
  class?: string;
}) {
  return (
    <button
      type="button"
      {...presses}
      class={cx(
        'rounded-full border border-border transition-colors hover:bg-surface-2',
        small ? 'px-4 py-1.5 text-xs' : 'px-5 py-2 text-sm',
        extra,
      )}
    >
      {children}
    </button>
  );
}

export function LinkButton({ children, class: extra, ...presses }: Presses & { children?: ComponentChildren; class?: string }) {
  return (
    <button type="button" {...presses} class={cx('mono text-foreground/90 underline-offset-2 hover:underline', extra)}>
      {children}
    </button>
  );
}

export function Pre({ children, class: extra }: Kids) {
  return <pre class={cx('mono overflow-x-auto rounded-xl border border-border bg-surface p-4 text-sm', extra)}>{children}</pre>;
}

/** Opens outside the app: the shell hands new-window links to the system browser. */
export function WebLink({ href, children, class: extra }: { href: string; children?: ComponentChildren; class?: string }) {
  return (
    <a href={href} target="_blank" rel="noreferrer" class={extra}>
      {children}
    </a>
  );
}

export function Code({ children }: Kids) {
  return <code class="mono">{children}</code>;
}

export function Strong({ children }: Kids) {
  return <strong class="font-normal text-foreground/90">{children}</strong>;
}

export { cx };
