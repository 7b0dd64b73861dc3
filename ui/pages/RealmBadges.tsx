import { useEffect, useRef, useState } from 'preact/hooks';
import { realmBadges } from '../bridge/commands';
import { cx } from './elements';
import { marksFrom, realmKey } from './realmKey';
import type { Marks } from './realmKey';

// The marks' text is very light on a tinted fill, which only reads on the
// dark theme; the light theme keeps the same hues with deep text.
const VERIFIED = 'border-sky-400/40 bg-sky-500/15 text-sky-100 [[data-theme=light]_&]:text-sky-800';
const KEY = 'border-amber-400/40 bg-amber-500/15 text-amber-100 [[data-theme=light]_&]:text-amber-800';

function Mark({ children, tone }: { children: string; tone: string }) {
  return <span class={cx('mono rounded-full border px-2 py-0.5 text-[0.6rem] uppercase tracking-[0.05em]', tone)}>{children}</span>;
}

/**
 * The Verified and Key marks of a realm. `lazy` defers the question until the
 * element comes near the viewport, so a long table asks only for the rows a
 * reader can actually see.
 */
export function RealmBadges({
  realm,
  lazy = false,
  block = false,
  class: extra,
}: {
  realm: string;
  lazy?: boolean;
  /** On a line of its own (under a name in a table) rather than within the text. */
  block?: boolean;
  class?: string;
}) {
  const key = realmKey(realm);
  const [answer, setAnswer] = useState<{ key: string; marks: Marks } | null>(null);
  const [near, setNear] = useState(!lazy);
  const probe = useRef<HTMLSpanElement>(null);

  useEffect(() => {
    if (near || key === null) return;
    const el = probe.current;
    if (!el || typeof IntersectionObserver === 'undefined') {
      setNear(true);
      return;
    }
    const io = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) {
          setNear(true);
          io.disconnect();
        }
      },
      { rootMargin: '400px 0px' },
    );
    io.observe(el);
    return () => io.disconnect();
  }, [near, key]);

  useEffect(() => {
    if (key === null || !near) return;
    let current = true;
    realmBadges(key).then(
      (a) => {
        if (current) setAnswer({ key, marks: marksFrom(a) });
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [key, near]);

  const marks = answer !== null && answer.key === key ? answer.marks : null;
  if (marks === null || (!marks.verified && !marks.key)) {
    // Until it is near, a lazy group leaves an empty, zero-sized probe in the
    // flow (it takes no line); after that, no marks means nothing at all.
    return lazy && !near && key !== null ? <span ref={probe} data-realm-badges="none" class="block h-0 w-0" /> : null;
  }
  return (
    <span
      role="group"
      aria-label="Security marks for this realm"
      title="Security marks for this realm"
      data-realm-badges={realm}
      class={cx(block ? 'flex w-fit' : 'inline-flex', 'flex-wrap justify-center gap-1.5', extra)}
    >
      {marks.verified && <Mark tone={VERIFIED}>Verified</Mark>}
      {marks.key && <Mark tone={KEY}>Key</Mark>}
    </span>
  );
}
