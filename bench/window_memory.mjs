// Whether the window gives back what large registry answers cost it. The
// real app against the sample registry, in three scenarios, each with its
// own app and its own idle reading (the home tab settled, its own registry
// reply let go of):
//   sequential  a few registry_snapshot calls of about 10 MB, one at a time;
//   many        200 calls of about 1.8 MB, one at a time: "after" against
//               the reading after the first call;
//   parallel    8 calls of about 8 MiB at once.
// Every reply comes back later, once the worker has it. The
// figures are the anonymous resident memory of the nolt process and of its
// whole tree (the web processes included), at idle, at the peak, and after
// a pause once the replies are in and dropped (NOLT_BENCH_SETTLE_MS, 30 s):
// the backend's share goes back at once, WebKit's own allocators and the
// page's garbage collector hand theirs back over some seconds.
// Targets, for the tree: sequential after/idle <= 1.10; many after/first
// <= 1.10; parallel after/idle <= 1.20.
// Run through bench/window.sh window_memory.mjs; NOLT_BENCH_SCENARIOS
// (comma-separated) picks some.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

import { startRegistry } from '../tools/nolt-registry/start.mjs';
import { startApp, until } from '../tests/app/webdriver.mjs';

const SETTLE_MS = Number(process.env.NOLT_BENCH_SETTLE_MS ?? 30000);
const PICKED = (process.env.NOLT_BENCH_SCENARIOS ?? 'sequential,many,parallel').split(',');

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
const mb = (kb) => `${(kb / 1024).toFixed(1)} MB`;

// Calls registry_snapshot `calls` times from the page, `parallel` at once,
// checking each reply's length; resolves to the number of calls made.
const snapshots = (session, calls, parallel) =>
  session.run(
    `const [calls, parallel] = args;
     let made = 0;
     while (made < calls) {
       const batch = Math.min(parallel, calls - made);
       const replies = await Promise.all(Array.from({ length: batch }, () => window.__NOLT__.invoke('registry_snapshot', {})));
       for (const reply of replies) if (!reply.computes.length) throw 'an empty snapshot';
       made += batch;
     }
     return made;`,
    calls,
    parallel,
  );

// Runs `body(context)` against a fresh registry of `computes` and a fresh
// app; `context.reading()` reads the app and its tree, `context.peak(run)`
// also keeps the peak while `run` runs.
async function withApp(computes, body) {
  const registry = await startRegistry({ computes });
  const { driver, session } = await startApp({ VORN_REGISTRY_URL: registry.base });
  try {
    // Hundreds of large calls run in one script: far past WebDriver's 30 s.
    await session.command('POST', '/timeouts', { script: 3600 * 1000 });
    const nolt = children(driver.pid).find((pid) => readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'nolt');
    if (nolt === undefined) throw new Error('no nolt process under WebKitWebDriver');
    const reading = () => ({ app: rssKb(nolt), tree: tree(nolt).reduce((sum, pid) => sum + rssKb(pid), 0) });
    const peak = async (run) => {
      const top = reading();
      let sampling = true;
      const sampler = (async () => {
        while (sampling) {
          const now = reading();
          top.app = Math.max(top.app, now.app);
          top.tree = Math.max(top.tree, now.tree);
          await sleep(20);
        }
      })();
      try {
        const answer = await run();
        if (answer.error) throw new Error(answer.error);
      } finally {
        sampling = false;
        await sampler;
      }
      return top;
    };
    const bodyBytes = (await (await fetch(`${registry.base}/api/registry`)).arrayBuffer()).byteLength;
    // The home tab reads the same registry at start: idle is once its
    // figures are shown and that reply has been let go of.
    await until(session, "return document.querySelector('[data-footer-figures]')?.textContent.includes('computes')", 'the registry figures', 2400);
    await sleep(SETTLE_MS);
    return await body({ session, reading, peak, bodyBytes });
  } finally {
    await session.delete();
    driver.kill();
    await registry.stop();
  }
}

// The page lets go of the replies; both processes get time to collect.
async function settled(context) {
  await context.session.execute('return null');
  await sleep(SETTLE_MS);
  return context.reading();
}

const SCENARIOS = {
  sequential: {
    computes: Number(process.env.NOLT_BENCH_COMPUTES ?? 40000),
    calls: Number(process.env.NOLT_BENCH_CALLS ?? 4),
    async run(context) {
      const idle = context.reading();
      const peak = await context.peak(() => snapshots(context.session, this.calls, 1));
      const after = await settled(context);
      return { readings: { idle, peak, after }, ratio: ['after', 'idle', 1.1] };
    },
  },
  many: {
    computes: Number(process.env.NOLT_BENCH_MANY_COMPUTES ?? 7000),
    calls: Number(process.env.NOLT_BENCH_MANY_CALLS ?? 200),
    async run(context) {
      const idle = context.reading();
      await context.peak(() => snapshots(context.session, 1, 1));
      const first = await settled(context);
      const peak = await context.peak(() => snapshots(context.session, this.calls - 1, 1));
      const after = await settled(context);
      return { readings: { idle, first, peak, after }, ratio: ['after', 'first', 1.1] };
    },
  },
  parallel: {
    computes: Number(process.env.NOLT_BENCH_PARALLEL_COMPUTES ?? 32000),
    calls: Number(process.env.NOLT_BENCH_PARALLEL_CALLS ?? 8),
    async run(context) {
      const idle = context.reading();
      const peak = await context.peak(() => snapshots(context.session, this.calls, this.calls));
      const after = await settled(context);
      return { readings: { idle, peak, after }, ratio: ['after', 'idle', 1.2] };
    },
  },
};

let missed = 0;
for (const name of PICKED) {
  const scenario = SCENARIOS[name];
  if (!scenario) throw new Error(`no scenario ${name} (${Object.keys(SCENARIOS).join(', ')})`);
  const { readings, ratio, bodyBytes } = await withApp(scenario.computes, async (context) => ({
    ...(await scenario.run(context)),
    bodyBytes: context.bodyBytes,
  }));
  const columns = Object.keys(readings);
  console.log(`\n${name}: ${scenario.calls} registry_snapshot calls of ${mb(bodyBytes / 1024)} (${scenario.computes} computes)`);
  const compared = columns.filter((c) => c !== 'idle');
  console.log(`${'process'.padEnd(12)} ${columns.map((c) => c.padStart(10)).join(' ')}  ${compared.map((c) => `${c}/idle`).join(' ')}`);
  for (const key of ['app', 'tree']) {
    const name = key === 'app' ? 'nolt' : 'nolt + web';
    const values = columns.map((c) => mb(readings[c][key]).padStart(10)).join(' ');
    const ratios = compared.map((c) => (readings[c][key] / readings.idle[key]).toFixed(2).padStart(c.length + 5)).join(' ');
    console.log(`${name.padEnd(12)} ${values}  ${ratios}`);
  }
  const [top, bottom, target] = ratio;
  const value = readings[top].tree / readings[bottom].tree;
  const met = value <= target;
  if (!met) missed++;
  console.log(`target: tree ${top}/${bottom} <= ${target.toFixed(2)}: ${value.toFixed(3)} ${met ? 'met' : 'MISSED'}`);
}
process.exitCode = missed ? 1 : 0;
