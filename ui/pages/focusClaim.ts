// A page that wants the keyboard focus for its own field (the prompt form)
// takes it only while the user is not busy elsewhere: no text field holds the
// focus and no key has been pressed since the navigation that brought the
// page began. Otherwise the rest of what the user types would land in the
// page's field, and Return would send it.

/** Orders key presses and navigation starts; a counter, since two events can share a clock tick. */
let clock = 0;
let lastKeyAt = 0;
let navigationAt = 0;
let watching = false;

const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'Fn']);
const NOT_TYPED_INTO = new Set(['button', 'checkbox', 'color', 'file', 'hidden', 'image', 'radio', 'range', 'reset', 'submit']);

/** Whether typing into `el` enters text. */
export function takesTyping(el: Element): boolean {
  if (el instanceof HTMLInputElement) return !NOT_TYPED_INTO.has(el.type);
  return el instanceof HTMLTextAreaElement || (el instanceof HTMLElement && el.isContentEditable);
}

function watchKeys(): void {
  if (watching || typeof window === 'undefined') return;
  watching = true;
  // Capturing, so the press is counted before it submits a form that navigates.
  window.addEventListener(
    'keydown',
    (e) => {
      if (!MODIFIERS.has(e.key)) lastKeyAt = ++clock;
    },
    true,
  );
}

/** Called when a tab starts navigating. */
export function noteNavigationStart(): void {
  watchKeys();
  navigationAt = ++clock;
}

/** Whether `own` may take the focus now; a field already focused that is not `own` keeps it. */
export function mayClaimFocus(own: Element | null, doc: Document = document): boolean {
  watchKeys();
  const active = doc.activeElement;
  if (active !== null && active !== own && takesTyping(active)) return false;
  return lastKeyAt < navigationAt || lastKeyAt === 0;
}
