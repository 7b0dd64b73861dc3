// Keeping the keyboard inside an open dialog: Tab from its last control goes
// to its first, Shift+Tab from its first to its last. Between the two ends the
// browser's own order applies.

const TABBABLE = [
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  'a[href]',
  '[tabindex]:not([tabindex="-1"])',
].join(', ');

/**
 * Where Tab goes when it would leave the dialog: the index among its `count`
 * tabbable controls to focus instead, or null to let the browser move. A focus
 * outside them (`index` -1, or the dialog itself) enters at the end Tab points to.
 */
export function wrapFocus(count: number, index: number, backwards: boolean): number | null {
  if (count === 0) return null;
  if (index < 0) return backwards ? count - 1 : 0;
  if (backwards) return index === 0 ? count - 1 : null;
  return index === count - 1 ? 0 : null;
}

/** A keydown handler for the dialog's root element. */
export function trapTab(event: KeyboardEvent, dialog: HTMLElement): void {
  if (event.key !== 'Tab') return;
  const controls = [...dialog.querySelectorAll<HTMLElement>(TABBABLE)].filter(
    (el) => el.getClientRects().length > 0 || el === document.activeElement,
  );
  const target = wrapFocus(controls.length, controls.indexOf(document.activeElement as HTMLElement), event.shiftKey);
  if (target === null) return;
  event.preventDefault();
  controls[target]!.focus();
}
