import { asciiLower, trim } from '../bridge/termText';
import type { RealmMarks } from '../bridge/types';

const SUFFIX = '.vorn';

/** The realm as the registry knows it, or null when too short to ask about. */
export function realmKey(realm: string): string | null {
  let r = typeof realm === 'string' ? realm : '';
  if (asciiLower(r.slice(-SUFFIX.length)) === SUFFIX) r = r.slice(0, -SUFFIX.length);
  const key = asciiLower(trim(r));
  return [...key].length < 2 ? null : key;
}

export interface Marks {
  verified: boolean;
  key: boolean;
}

/** Both marks from an answer; the browser-only fallback passes the registry's raw `badges`. */
export function marksFrom(answer: Partial<RealmMarks> | null | undefined): Marks {
  if (typeof answer !== 'object' || answer === null) return { verified: false, key: false };
  return { verified: Boolean(answer.verified), key: Boolean(answer.key) };
}
