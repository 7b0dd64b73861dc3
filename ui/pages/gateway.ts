import { asciiLower, trim } from '../bridge/termText';

// The Gateway setting's rule, word for word the backend's check_gateway
// (src/settings.h): the page explains a refusal beside the field before it
// asks the backend, and the backend answers with the same sentence anyway.

export const MAX_GATEWAY_LENGTH = 2048;

export const GATEWAY_REFUSALS = {
  notAWebAddress: 'Enter the gateway as a web address that starts with https://, for example https://gateway.example/.',
  badCharacter: 'The gateway address holds a space or a character that an address cannot hold; percent-encode it.',
  tooLong: 'The gateway address is longer than 2048 characters.',
  queryOrFragment: 'The gateway address cannot have a query (?) or a fragment (#).',
  userInfo: 'The gateway address cannot hold a user name or password (the part before @).',
  noHost: 'The gateway address has no host name.',
  badPort: "The gateway's port must be a number from 1 to 65535.",
  plainHttpElsewhere:
    'A gateway over plain http:// is allowed only on this computer (localhost, 127.0.0.1 or [::1]); use https:// for any other host.',
} as const;

export function badHost(host: string): string {
  return `The gateway's host name \u201c${host}\u201d is not valid.`;
}

export type GatewayCheck = { ok: true; value: string } | { ok: false; error: string };

const refuse = (error: string): GatewayCheck => ({ ok: false, error });

// Printable ASCII less what no address holds unencoded; a backslash reads as
// "/" to a browser, which would split the host differently.
const ADDRESS_TEXT = /^[\x21-\x7e]*$/;
const NEVER_IN_ADDRESS = /["<>\\^`{|}]/;

const allDigits = (s: string) => /^[0-9]+$/.test(s);

/** Four decimal numbers 0 to 255 without leading zeros, or null. */
function dottedQuad(host: string): number[] | null {
  const parts = host.split('.');
  if (parts.length !== 4) return null;
  const quad: number[] = [];
  for (const part of parts) {
    if (!allDigits(part) || part.length > 3 || (part.length > 1 && part[0] === '0')) return null;
    const n = Number(part);
    if (n > 255) return null;
    quad.push(n);
  }
  return quad;
}

const isHostLabel = (label: string) =>
  label.length >= 1 && label.length <= 63 && /^[a-z0-9-]+$/.test(label) && !label.startsWith('-') && !label.endsWith('-');

function isHostNameOrIpv4(host: string): boolean {
  if (host.length > 253) return false;
  const labels = host.split('.');
  const last = labels[labels.length - 1];
  if (allDigits(last) || last.startsWith('0x')) return dottedQuad(host) !== null;
  return labels.every(isHostLabel);
}

function isIpv6Literal(bracketed: string): boolean {
  const inner = bracketed.slice(1, -1);
  return /^[0-9a-f:.]*$/.test(inner) && inner.includes(':');
}

function isLoopback(host: string): boolean {
  if (host === 'localhost' || host === '[::1]' || host === '[0:0:0:0:0:0:0:1]') return true;
  const quad = dottedQuad(host);
  return quad !== null && quad[0] === 127;
}

type Authority = { ok: true; host: string; port: string | null } | { ok: false; error: string };

function splitAuthority(authority: string): Authority {
  if (authority.startsWith('[')) {
    const close = authority.indexOf(']');
    if (close < 0) return { ok: false, error: badHost(authority) };
    const after = authority.slice(close + 1);
    if (after !== '' && !after.startsWith(':')) return { ok: false, error: badHost(authority) };
    return { ok: true, host: authority.slice(0, close + 1), port: after === '' ? null : after.slice(1) };
  }
  const colon = authority.lastIndexOf(':');
  if (colon < 0) return { ok: true, host: authority, port: null };
  return { ok: true, host: authority.slice(0, colon), port: authority.slice(colon + 1) };
}

/**
 * The gateway as it is kept, or the sentence that refuses it. Blank text is
 * "" (no gateway). Takes an https URL, or http on this computer only; keeps
 * it with the scheme and host lower-cased and exactly one closing "/".
 */
export function checkGateway(text: string): GatewayCheck {
  const value = trim(text);
  if (value === '') return { ok: true, value: '' };
  if (!ADDRESS_TEXT.test(value) || NEVER_IN_ADDRESS.test(value)) return refuse(GATEWAY_REFUSALS.badCharacter);
  if (value.length > MAX_GATEWAY_LENGTH) return refuse(GATEWAY_REFUSALS.tooLong);

  const separator = value.indexOf('://');
  if (separator < 0) return refuse(GATEWAY_REFUSALS.notAWebAddress);
  const scheme = asciiLower(value.slice(0, separator));
  if (scheme !== 'https' && scheme !== 'http') return refuse(GATEWAY_REFUSALS.notAWebAddress);

  const rest = value.slice(separator + 3);
  if (/[?#]/.test(rest)) return refuse(GATEWAY_REFUSALS.queryOrFragment);
  const slash = rest.indexOf('/');
  const authority = slash < 0 ? rest : rest.slice(0, slash);
  let path = slash < 0 ? '' : rest.slice(slash);
  if (authority.includes('@')) return refuse(GATEWAY_REFUSALS.userInfo);

  const parts = splitAuthority(authority);
  if (!parts.ok) return refuse(parts.error);
  if (parts.host === '') return refuse(GATEWAY_REFUSALS.noHost);
  const host = asciiLower(parts.host);
  const valid = host.startsWith('[') ? isIpv6Literal(host) : isHostNameOrIpv4(host);
  if (!valid) return refuse(badHost(parts.host));
  let port = '';
  if (parts.port !== null) {
    if (!allDigits(parts.port) || parts.port.length > 5) return refuse(GATEWAY_REFUSALS.badPort);
    const n = Number(parts.port);
    if (n < 1 || n > 65535) return refuse(GATEWAY_REFUSALS.badPort);
    port = `:${n}`;
  }
  if (scheme === 'http' && !isLoopback(host)) return refuse(GATEWAY_REFUSALS.plainHttpElsewhere);

  path = path.replace(/\/+$/, '');
  const kept = `${scheme}://${host}${port}${path}/`;
  if (kept.length > MAX_GATEWAY_LENGTH) return refuse(GATEWAY_REFUSALS.tooLong);
  return { ok: true, value: kept };
}
