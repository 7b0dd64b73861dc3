// The clicks made on the interface the build drew (chrome/first-frame.js)
// before its script took over, played back once the interface listens: each
// is a click at the element now under the point where it was made, which
// takes the focus first when it is a control that can hold it, so a click in
// the address field puts the caret there and a click on a button does what
// the button does. A point with nothing under it any more is skipped.

/** A click the page kept, where it was made (viewport coordinates). */
export interface KeptClick {
  x: number;
  y: number;
  button: number;
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
  meta: boolean;
}

interface FirstFrameHost {
  take(): unknown;
}

function isKeptClick(value: unknown): value is KeptClick {
  if (typeof value !== 'object' || value === null) return false;
  const c = value as Record<string, unknown>;
  return (
    ['x', 'y', 'button'].every((k) => typeof c[k] === 'number') && ['ctrl', 'shift', 'alt', 'meta'].every((k) => typeof c[k] === 'boolean')
  );
}

/**
 * Ends the keeping and answers the clicks kept, oldest first; empty on a page
 * without the drawn first frame. From then on clicks reach the interface.
 */
export function takeKeptClicks(win: Window = window): KeptClick[] {
  const host = (win as unknown as { __noltFirstFrame?: FirstFrameHost }).__noltFirstFrame;
  if (host === undefined || typeof host.take !== 'function') return [];
  delete (win as unknown as { __noltFirstFrame?: FirstFrameHost }).__noltFirstFrame;
  const taken = host.take();
  return Array.isArray(taken) ? taken.filter(isKeptClick) : [];
}

function takesFocus(element: Element): element is HTMLElement {
  return (
    element instanceof HTMLElement &&
    (element instanceof HTMLInputElement ||
      element instanceof HTMLTextAreaElement ||
      element instanceof HTMLButtonElement ||
      element instanceof HTMLSelectElement ||
      element.isContentEditable)
  );
}

/** What is under a point of the viewport now, as `document.elementFromPoint` answers. */
export type HitTest = (x: number, y: number) => Element | null;

/** Plays one kept click back at whatever is under its point now. */
export function replayClick(click: KeptClick, doc: Document = document, hitTest: HitTest = (x, y) => doc.elementFromPoint(x, y)): void {
  const target = hitTest(click.x, click.y);
  if (target === null) return;
  if (takesFocus(target)) target.focus();
  const view = doc.defaultView;
  const init: MouseEventInit = {
    bubbles: true,
    cancelable: true,
    clientX: click.x,
    clientY: click.y,
    button: click.button,
    ctrlKey: click.ctrl,
    shiftKey: click.shift,
    altKey: click.alt,
    metaKey: click.meta,
  };
  const MouseEventOf = (view as (Window & typeof globalThis) | null)?.MouseEvent ?? MouseEvent;
  target.dispatchEvent(new MouseEventOf('click', init));
}

/** Plays the kept clicks back, oldest first. */
export function replayClicks(
  clicks: readonly KeptClick[],
  doc: Document = document,
  hitTest: HitTest = (x, y) => doc.elementFromPoint(x, y),
): void {
  for (const click of clicks) replayClick(click, doc, hitTest);
}
