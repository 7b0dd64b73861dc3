// Starts the sample registry on loopback and waits for its "listening on"
// line: the one way ./scripts/run, the browser tests and the app tests bring
// it up. Every process started here is stopped when this one ends, by a
// normal exit, an uncaught error or SIGINT, SIGTERM or SIGHUP.
//
// As a program it runs one command with the registry up and its address in
// VORN_REGISTRY_URL, stops the registry when the command ends and exits
// with the command's status. With --gateway the command also gets the
// server's sample gateway in VORN_GATEWAY_URL, unless that is already set
// (even to nothing: `VORN_GATEWAY_URL= ...` runs without a gateway):
//   node tools/nolt-registry/start.mjs [--binary PATH] [--fault MODE] [--gateway] -- COMMAND [ARGS...]

import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { constants } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const SAMPLE_DATA = join(ROOT, 'samples', 'registry.json');
export const SAMPLE_REALMS = join(ROOT, 'samples', 'realms');
/** Where the server serves realm content: VORN_GATEWAY_URL is the base plus this. */
export const GATEWAY_PATH = '/gw';

/** The built server: $NOLT_REGISTRY_BIN, else the build folder ($NOLT_BUILD_DIR or build/). */
export function registryBinary() {
  const candidates = [
    process.env.NOLT_REGISTRY_BIN,
    process.env.NOLT_BUILD_DIR && join(process.env.NOLT_BUILD_DIR, 'nolt-registry'),
    join(ROOT, 'build', 'nolt-registry'),
  ].filter(Boolean);
  const found = candidates.find((p) => existsSync(p));
  if (!found) throw new Error(`nolt-registry not found (looked at ${candidates.join(', ')}); build the native code first`);
  return found;
}

const running = new Set();
let stopOnExitInstalled = false;

/** Sends `child` SIGTERM when this process ends, unless it has exited by then. */
export function stopWithThisProcess(child) {
  if (!stopOnExitInstalled) {
    stopOnExitInstalled = true;
    // 'exit' handlers cannot wait: a signal is all there is time for.
    process.once('exit', () => {
      for (const c of running) c.kill('SIGTERM');
    });
    for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
      process.once(signal, () => process.exit(128 + constants.signals[signal]));
    }
  }
  running.add(child);
  child.once('exit', () => running.delete(child));
  return child;
}

/**
 * Starts the registry; `port` 0 picks a free one, `fault` is a --fault mode
 * ("status=503", "delay=3", ...), `realms` the folder of the sample realms.
 * Resolves once it listens to { base, gateway, port, stop }, where `gateway`
 * is the value for VORN_GATEWAY_URL and `stop()` resolves when the process
 * has exited; rejects with the server's error output when it exits first.
 */
export function startRegistry({
  binary = registryBinary(),
  port = 0,
  fault = null,
  data = SAMPLE_DATA,
  realms = SAMPLE_REALMS,
  computes = null,
} = {}) {
  const args = ['--host', '127.0.0.1', '--port', String(port), '--data', data, '--realms', realms];
  if (fault) args.push('--fault', fault);
  if (computes !== null) args.push('--computes', String(computes));
  const child = stopWithThisProcess(spawn(binary, args, { stdio: ['ignore', 'pipe', 'pipe'] }));
  const exited = new Promise((done) => child.once('exit', done));
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    await exited;
  };
  return new Promise((resolvePromise, reject) => {
    let out = '';
    let err = '';
    child.stdout.setEncoding('utf8');
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => (err += chunk));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /listening on (http:\/\/\S+)/.exec(out);
      if (!m) return;
      const base = m[1];
      resolvePromise({ base, gateway: base + GATEWAY_PATH, port: Number(new URL(base).port), stop });
    });
    child.once('error', (e) => reject(new Error(`nolt-registry did not start: ${e.message}`)));
    exited.then((code) => reject(new Error(`nolt-registry exited with ${code} before it listened\n${err}`)));
  });
}

async function main(argv) {
  const split = argv.indexOf('--');
  if (split < 0 || split === argv.length - 1) {
    console.error('usage: start.mjs [--binary PATH] [--fault MODE] [--gateway] -- COMMAND [ARGS...]');
    return 2;
  }
  const options = {};
  let withGateway = false;
  const own = argv.slice(0, split);
  for (let i = 0; i < own.length; i += 1) {
    if (own[i] === '--gateway') withGateway = true;
    else if (own[i] === '--binary') options.binary = own[(i += 1)];
    else if (own[i] === '--fault') options.fault = own[(i += 1)];
    else {
      console.error(`start.mjs: unknown option ${own[i]}`);
      return 2;
    }
  }
  const [command, ...args] = argv.slice(split + 1);
  const registry = await startRegistry(options);
  console.error(`sample registry at ${registry.base}`);
  try {
    const env = { ...process.env, VORN_REGISTRY_URL: registry.base };
    if (withGateway && env.VORN_GATEWAY_URL === undefined) {
      env.VORN_GATEWAY_URL = registry.gateway;
      console.error(`sample gateway at ${registry.gateway} (try the realms atlas, orchard and lab)`);
    }
    // Ending this process ends the command too.
    const child = stopWithThisProcess(spawn(command, args, { stdio: 'inherit', env }));
    const [code, signal] = await new Promise((done, fail) => {
      child.once('error', fail);
      child.once('exit', (c, s) => done([c, s]));
    });
    return code ?? 128 + (constants.signals[signal] ?? 0);
  } finally {
    await registry.stop();
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main(process.argv.slice(2)).then(
    (status) => process.exit(status),
    (error) => {
      console.error(String(error?.message ?? error));
      process.exit(1);
    },
  );
}
