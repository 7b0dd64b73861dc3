// What the window benchmarks read of processes and figures: a program's
// process tree and its PSS from /proc, its web processes, medians.
import { readFileSync, readdirSync } from 'node:fs';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  if (s.length === 0) return NaN;
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

export const fixed = (n, d = 1) => (Number.isFinite(n) ? n.toFixed(d) : '-');

export const parentOf = (pid) => {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return -1;
  }
};

export const commandOf = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
};

/** `root` and every process below it. */
export function tree(root) {
  const pids = readdirSync('/proc')
    .filter((e) => /^\d+$/.test(e))
    .map(Number);
  const found = [root];
  for (let i = 0; i < found.length; i++) for (const p of pids) if (parentOf(p) === found[i]) found.push(p);
  return found;
}

/** The PSS of `root`'s whole tree, in kB. */
export const pssKb = (root) =>
  tree(root).reduce((sum, pid) => {
    try {
      const m = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+)/m);
      return sum + (m ? Number(m[1]) : 0);
    } catch {
      return sum; // gone meanwhile
    }
  }, 0);
