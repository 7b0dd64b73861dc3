// Keys typed before the interface listened. The window keeps every key
// pressed from the moment it shows until the page asks for them here, and
// goes on keeping while it has any to hand over: an ask answered with none
// ends the keeping, and later keys reach the page as usual.
// Outside the NOLT window there is nothing kept, and the answer is empty.
import { invoke } from '../invoke';

/** A key press as the page's keyboard events name it. */
export interface TypedKey {
  key: string;
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
  meta: boolean;
}

function isTypedKey(value: unknown): value is TypedKey {
  if (typeof value !== 'object' || value === null) return false;
  const k = value as Record<string, unknown>;
  return typeof k.key === 'string' && ['ctrl', 'shift', 'alt', 'meta'].every((m) => typeof k[m] === 'boolean');
}

/** The keys the window kept, oldest first; empty outside the window or when the answer cannot be read. */
export async function takeEarlyKeys(): Promise<TypedKey[]> {
  try {
    const list = await invoke<unknown>('page:early_keys');
    return Array.isArray(list) ? list.filter(isTypedKey) : [];
  } catch {
    return [];
  }
}
