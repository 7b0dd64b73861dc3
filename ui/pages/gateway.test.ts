import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { checkGateway } from './gateway';

// The rule shared with the backend's check_gateway: every case answers the
// same value or the same sentence on both sides.
interface GatewayCase {
  input: string;
  pad?: number;
  expect?: string;
  error?: string;
  why: string;
}

const cases = (JSON.parse(readFileSync(new URL('../../tests/cases/gateways.json', import.meta.url), 'utf8')) as { gateways: GatewayCase[] }).gateways;

describe('checkGateway', () => {
  it.each(cases)('$why', (c) => {
    expect(c.expect === undefined).not.toBe(c.error === undefined);
    const input = c.input + 'a'.repeat(c.pad ?? 0);
    const checked = checkGateway(input);
    if (c.expect !== undefined) {
      expect(checked).toEqual({ ok: true, value: c.expect });
      // What is kept reads back as itself.
      expect(checkGateway(c.expect)).toEqual({ ok: true, value: c.expect });
    } else {
      expect(checked).toEqual({ ok: false, error: c.error });
    }
  });
});
