// The command bridge in the real app: the round trip of a trivial command
// and the time to move a 3 MB result through the ipc: scheme, against the
// same page fetching a small file of its own from the app's nolt: scheme,
// which goes the same way through WebKit without a command behind it.
// Run through bench/window.sh (Xvfb, session bus, WebKitWebDriver).
import { startApp } from '../tests/app/webdriver.mjs';

const ROUNDS = Number(process.env.NOLT_BENCH_ROUNDS ?? 200);
const BIG_ROUNDS = Number(process.env.NOLT_BENCH_BIG_ROUNDS ?? 6);
const BIG = 3 * 1024 * 1024;

const { driver, session } = await startApp({ NOLT_BENCH: '1' });
try {
  for (let i = 0; i < 400; i++) {
    if (await session.execute("return document.readyState === 'complete' && !!window.__NOLT__")) break;
    await new Promise((r) => setTimeout(r, 25));
  }
  const result = await session.run(
    `const [rounds, bigRounds, big] = args;
     const host = window.__NOLT__;
     // The page's clock is coarse (whole milliseconds), so each sample is
     // the mean over a batch of sequential calls; five batches, median kept.
     const timeIt = async (call, n) => {
       for (let i = 0; i < Math.min(20, n); i++) await call();
       const batches = [];
       for (let b = 0; b < 5; b++) {
         const t0 = performance.now();
         for (let i = 0; i < n; i++) await call();
         batches.push((performance.now() - t0) / n);
       }
       batches.sort((a, b) => a - b);
       return { median: batches[2], p90: batches[4] };
     };
     const payload = async () => {
       const value = await host.invoke("shell:bench.payload", { bytes: big });
       if (value.length !== big) throw "short payload";
     };
     return {
       file: await timeIt(async () => (await fetch("/favicon.svg", { cache: "no-store" })).text(), rounds),
       trivial: await timeIt(() => host.invoke("normalize_url", { input: "garage" }), rounds),
       big: await timeIt(payload, bigRounds),
     };`,
    ROUNDS,
    BIG_ROUNDS,
    BIG,
  );
  if (result.error) throw new Error(result.error);
  const r = result.ok;
  const line = (name, key) =>
    console.log(`${name.padEnd(34)} ${r[key].median.toFixed(3).padStart(9)} ms (worst batch ${r[key].p90.toFixed(3)})` + `   /file fetch ${(r[key].median / r.file.median).toFixed(2)}`);
  line('a small file of the app (baseline)', 'file');
  line('trivial command round trip', 'trivial');
  line('3 MB result', 'big');
} finally {
  await session.delete();
  driver.kill();
}
