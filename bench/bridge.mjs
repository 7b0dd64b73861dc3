// Bridge transports side by side, in the real app: the reply-capable
// script message handler against a fetch to the ipc: scheme. Measures the
// round trip of a trivial command and the time to move a 3 MB result.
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
     const timeIt = async (transport, command, callArgs, n) => {
       for (let i = 0; i < Math.min(20, n); i++) await host.via(transport, command, callArgs);
       const batches = [];
       for (let b = 0; b < 5; b++) {
         const t0 = performance.now();
         for (let i = 0; i < n; i++) {
           const value = await host.via(transport, command, callArgs);
           if (command === "shell:bench.payload" && value.length !== big) throw "short payload";
         }
         batches.push((performance.now() - t0) / n);
       }
       batches.sort((a, b) => a - b);
       return { median: batches[2], p90: batches[4] };
     };
     const out = {};
     for (const transport of ["message", "fetch"]) {
       out[transport] = {
         trivial: await timeIt(transport, "normalize_url", { input: "garage" }, rounds),
         big: await timeIt(transport, "shell:bench.payload", { bytes: big }, bigRounds),
       };
     }
     return out;`,
    ROUNDS,
    BIG_ROUNDS,
    BIG,
  );
  if (result.error) throw new Error(result.error);
  const r = result.ok;
  const line = (name, key) =>
    console.log(
      `${name.padEnd(22)} message ${r.message[key].median.toFixed(3).padStart(9)} ms (worst batch ${r.message[key].p90.toFixed(3)})` +
        `   fetch ${r.fetch[key].median.toFixed(3).padStart(9)} ms (worst batch ${r.fetch[key].p90.toFixed(3)})` +
        `   fetch/message ${(r.fetch[key].median / r.message[key].median).toFixed(2)}`,
    );
  line('trivial round trip', 'trivial');
  line('3 MB result', 'big');
} finally {
  await session.delete();
  driver.kill();
}
