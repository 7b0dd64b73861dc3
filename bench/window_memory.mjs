// Whether the window gives back what a large registry answer cost it. The
// real app against the sample registry generating about 8 MiB of computes:
// the anonymous resident memory of the nolt process and of its whole tree (the web
// process included) when the home tab has settled, at the peak of a few
// registry_snapshot calls made from the page, and again once the replies
// are in and dropped, after a pause (NOLT_BENCH_SETTLE_MS, 30 s): the
// backend's share goes back at once, WebKit's own allocators and the page's
// garbage collector hand theirs back over some seconds. Target: "after"
// within 10 % of "before" for the tree.
// Run through bench/window.sh window_memory.mjs.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

import { startRegistry } from '../tools/nolt-registry/start.mjs';
import { startApp, until } from '../tests/app/webdriver.mjs';

const COMPUTES = Number(process.env.NOLT_BENCH_COMPUTES ?? 40000);
const CALLS = Number(process.env.NOLT_BENCH_CALLS ?? 4);
const SETTLE_MS = Number(process.env.NOLT_BENCH_SETTLE_MS ?? 30000);

// Anonymous resident memory: what the process itself holds, without the
// shared libraries and fonts that the page cache keeps resident or not.
const rssKb = (pid) => {
  try {
    const line = readFileSync(`/proc/${pid}/status`, 'utf8').match(/^RssAnon:\s+(\d+)/m);
    return line ? Number(line[1]) : 0;
  } catch {
    return 0; // gone meanwhile
  }
};
const children = (pid) => {
  try {
    return execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' })
      .split('\n')
      .filter(Boolean)
      .map(Number);
  } catch {
    return [];
  }
};
const tree = (pid) => [pid, ...children(pid).flatMap(tree)];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const registry = await startRegistry({ computes: COMPUTES });
const { driver, session } = await startApp({ VORN_REGISTRY_URL: registry.base });
try {
  const nolt = children(driver.pid).find((pid) => readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'nolt');
  if (nolt === undefined) throw new Error('no nolt process under WebKitWebDriver');
  const reading = () => ({ app: rssKb(nolt), tree: tree(nolt).reduce((sum, pid) => sum + rssKb(pid), 0) });
  // The home tab reads the same registry at start: "before" is once its
  // figures are shown and that reply has been let go of.
  await until(session, "return document.querySelector('[data-footer-figures]')?.textContent.includes('computes')", 'the registry figures', 2400);
  await sleep(SETTLE_MS);
  const before = reading();

  // Sample the peak while the calls run; each reply is measured, then dropped.
  const peak = { ...before };
  let sampling = true;
  const sampler = (async () => {
    while (sampling) {
      const now = reading();
      peak.app = Math.max(peak.app, now.app);
      peak.tree = Math.max(peak.tree, now.tree);
      await sleep(20);
    }
  })();
  const answer = await session.run(
    `const counts = [];
     for (let i = 0; i < args[0]; i++) {
       const snapshot = await window.__NOLT__.invoke('registry_snapshot', {});
       counts.push(snapshot.computes.length);
     }
     return counts;`,
    CALLS,
  );
  sampling = false;
  await sampler;
  if (answer.error) throw new Error(answer.error);
  // The page lets go of the replies; give both processes time to collect.
  await session.execute('return null');
  await sleep(SETTLE_MS);
  const after = reading();

  const mb = (kb) => `${(kb / 1024).toFixed(1)} MB`;
  const bodyBytes = (await (await fetch(`${registry.base}/api/registry`)).arrayBuffer()).byteLength;
  console.log(`registry body ${mb(bodyBytes / 1024)}, ${CALLS} registry_snapshot calls from the page, ${answer.ok[0]} computes each`);
  console.log(`${'process'.padEnd(14)} ${'before'.padStart(10)} ${'peak'.padStart(10)} ${'after'.padStart(10)}  after/before`);
  for (const key of ['app', 'tree']) {
    const name = key === 'app' ? 'nolt' : 'nolt + web';
    console.log(`${name.padEnd(14)} ${mb(before[key]).padStart(10)} ${mb(peak[key]).padStart(10)} ${mb(after[key]).padStart(10)}  ${(after[key] / before[key]).toFixed(3)}`);
  }
  console.log('target: after/before <= 1.10');
} finally {
  await session.delete();
  driver.kill();
  await registry.stop();
}
