// The keys typed before the interface listened, played back into it in
// order, as if they came now: each is a keydown at the element that holds the
// focus (so the shortcuts and the fields' own handlers see it), and when none
// of them takes it, the key does what typing does in a text field: a
// character goes in at the caret, Backspace deletes, Return submits the
// field's form. Keys land only where the focus is, never in a field that
// takes the focus afterwards.
import type { TypedKey } from '../bridge/shell/early-keys';
import { takesTyping } from '../pages/focusClaim';

/** Whether `key` is a single character (not a named key such as "Enter"). */
function isCharacter(key: string): boolean {
  return [...key].length === 1;
}

function insertText(field: HTMLInputElement | HTMLTextAreaElement | HTMLElement, text: string, doc: Document): void {
  // The engine's own typing: the input events and the undo history come with it.
  if (typeof doc.execCommand === 'function' && doc.execCommand('insertText', false, text)) return;
  if (!(field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement)) return;
  field.setRangeText(text, field.selectionStart ?? field.value.length, field.selectionEnd ?? field.value.length, 'end');
  field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: text }));
}

function deleteBackward(field: HTMLElement, doc: Document): void {
  if (typeof doc.execCommand === 'function' && doc.execCommand('delete', false)) return;
  if (!(field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement)) return;
  const start = field.selectionStart ?? field.value.length;
  const end = field.selectionEnd ?? start;
  if (start === end && start === 0) return;
  field.setRangeText('', start === end ? start - 1 : start, end, 'end');
  field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'deleteContentBackward' }));
}

/** Plays one key back at the focused element. */
export function replayKey(typed: TypedKey, doc: Document = document): void {
  const target = (doc.activeElement as HTMLElement | null) ?? doc.body;
  const event = new KeyboardEvent('keydown', {
    key: typed.key,
    ctrlKey: typed.ctrl,
    shiftKey: typed.shift,
    altKey: typed.alt,
    metaKey: typed.meta,
    bubbles: true,
    cancelable: true,
  });
  if (!target.dispatchEvent(event) || typed.ctrl || typed.alt || typed.meta) return;
  if (!takesTyping(target)) return;
  if (isCharacter(typed.key)) insertText(target, typed.key, doc);
  else if (typed.key === 'Backspace') deleteBackward(target, doc);
  else if (typed.key === 'Enter' && target instanceof HTMLInputElement) target.form?.requestSubmit();
}

/** Plays the keys back, oldest first. */
export function replayKeys(keys: readonly TypedKey[], doc: Document = document): void {
  for (const typed of keys) replayKey(typed, doc);
}

/**
 * Asks the window for the keys it kept and plays each answer back, until an
 * answer is empty (which ends the window's keeping) or `alive` turns false:
 * a key typed while an answer is being played back comes with the next one,
 * after it, rather than reaching the page before the field has the focus.
 */
export async function playEarlyKeys(
  take: () => Promise<TypedKey[]>,
  replay: (keys: TypedKey[]) => void,
  alive: () => boolean,
): Promise<void> {
  for (;;) {
    const keys = await take();
    if (keys.length === 0 || !alive()) return;
    replay(keys);
  }
}
