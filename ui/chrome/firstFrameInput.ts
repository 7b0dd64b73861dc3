// The clicks and keys made on the interface the build drew
// (chrome/first-frame.js) before its script took over, played back in order
// once the interface listens: a click at the element now under the point
// where it was made, which takes the focus first when it is a control that
// can hold it, so a click in the address field puts the caret there and a
// click on a button does what the button does (a point with nothing under it
// any more is skipped); a key as the keys the window held are
// (chrome/earlyKeys.ts).
import type { TypedKey } from '../bridge/shell/early-keys';
import { replayKey } from './earlyKeys';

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

/** One input the page kept, oldest first. */
export type KeptInput = { click: KeptClick } | { key: TypedKey };

const MODIFIERS = ['ctrl', 'shift', 'alt', 'meta'];

function isKeptClick(value: unknown): value is KeptClick {
  if (typeof value !== 'object' || value === null) return false;
  const c = value as Record<string, unknown>;
  return ['x', 'y', 'button'].every((k) => typeof c[k] === 'number') && MODIFIERS.every((k) => typeof c[k] === 'boolean');
}

function isTypedKey(value: unknown): value is TypedKey {
  if (typeof value !== 'object' || value === null) return false;
  const k = value as Record<string, unknown>;
  return typeof k.key === 'string' && MODIFIERS.every((m) => typeof k[m] === 'boolean');
}

function isKeptInput(value: unknown): value is KeptInput {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Record<string, unknown>;
  return 'click' in v ? isKeptClick(v.click) : 'key' in v && isTypedKey(v.key);
}

/**
 * Ends the keeping and answers the inputs kept, oldest first; empty on a page
 * without the drawn first frame. From then on they reach the interface.
 */
export function takeKeptInput(win: Window = window): KeptInput[] {
  const host = (win as unknown as { __noltFirstFrame?: FirstFrameHost }).__noltFirstFrame;
  if (host === undefined || typeof host.take !== 'function') return [];
  delete (win as unknown as { __noltFirstFrame?: FirstFrameHost }).__noltFirstFrame;
  const taken = host.take();
  return Array.isArray(taken) ? taken.filter(isKeptInput) : [];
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

/** Plays the kept inputs back, oldest first. */
export function replayKept(
  inputs: readonly KeptInput[],
  doc: Document = document,
  hitTest: HitTest = (x, y) => doc.elementFromPoint(x, y),
): void {
  for (const input of inputs) {
    if ('click' in input) replayClick(input.click, doc, hitTest);
    else replayKey(input.key, doc);
  }
}
