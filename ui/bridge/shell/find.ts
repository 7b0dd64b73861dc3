// Find in a realm's page, through the shell (its "content.find" ops and
// "content.found" reports). Outside the NOLT window every op rejects at once.
import { invoke } from '../invoke';
import { listen } from './events';

export type FindDirection = 'new' | 'next' | 'previous';

/** The shell's answer to one content.find: the number of matches of a new search; for a step 1 (found) or 0. */
export interface FoundReport {
  tab: string;
  text: string;
  caseSensitive: boolean;
  direction: FindDirection;
  matches: number;
}

const DIRECTIONS: readonly FindDirection[] = ['new', 'next', 'previous'];

/** Reads a content.found payload; null for one of another shape. */
export function readFound(payload: unknown): FoundReport | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const o = payload as Record<string, unknown>;
  const direction = DIRECTIONS.find((d) => d === o.direction);
  if (typeof o.tab !== 'string' || typeof o.text !== 'string' || typeof o.case !== 'boolean' || direction === undefined) return null;
  if (typeof o.matches !== 'number' || !Number.isInteger(o.matches) || o.matches < 0) return null;
  return { tab: o.tab, text: o.text, caseSensitive: o.case, direction, matches: o.matches };
}

export const findOps = {
  find: (tab: string, text: string, caseSensitive: boolean, direction: FindDirection) =>
    invoke<unknown>('shell:content.find', { tab, text, case: caseSensitive, direction }),
  stop: (tab: string) => invoke<unknown>('shell:content.find_stop', { tab }),
  /** Hears every content.found; answers the function that stops. */
  listen: (handler: (report: FoundReport) => void) =>
    listen<unknown>('content.found', (payload) => {
      const report = readFound(payload);
      if (report !== null) handler(report);
    }),
};
