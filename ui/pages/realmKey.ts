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

/**
 * Both marks from an answer. The browser-only fallback passes the registry's
 * raw `badges`, where a mark may be written as "pending" or "yes"; a security
 * mark is shown only for a plain true, as the backend reads it.
 */
export function marksFrom(answer: Partial<RealmMarks> | null | undefined): Marks {
  if (typeof answer !== 'object' || answer === null) return { verified: false, key: false };
  return { verified: answer.verified === true, key: answer.key === true };
}
