// Stand-ins for the page's globals in the node test environment: local
// storage, the shell's command bridge, and a WebAuthn authenticator with PRF.
import { createHmac, randomBytes as nodeRandomBytes } from 'node:crypto';
import type { WalletDocumentV2 } from './document';

type Globals = Record<string, unknown>;
const g = globalThis as unknown as Globals;

export class MemoryStorage {
  readonly items = new Map<string, string>();
  failWrites = false;
  get length() {
    return this.items.size;
  }
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    if (this.failWrites) throw new Error('QuotaExceededError');
    this.items.set(key, String(value));
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
  clear() {
    this.items.clear();
  }
  key(i: number) {
    return [...this.items.keys()][i] ?? null;
  }
}

/** A wallet-file backend answering the five commands, optionally refusing them. */
export class FakeShell {
  file: string | null = null;
  failing = new Set<string>();
  calls: { command: string; args: Record<string, unknown> }[] = [];
  info = {
    platform: 'linux',
    storageKind: 'local',
    storageLabel: 'Local folder',
    directory: '/home/u/.local/share/NOLT/light-wallet',
    filePath: '/home/u/.local/share/NOLT/light-wallet/light-wallet.json',
    icloud: false,
  };

  async invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ command, args });
    if (this.failing.has(command)) throw `${command} failed`;
    const info = () => ({ ...this.info, exists: this.file !== null });
    switch (command) {
      case 'light_wallet_info':
        return info();
      case 'light_wallet_load':
        return this.file;
      case 'light_wallet_save':
        JSON.parse(args.json as string);
        this.file = args.json as string;
        return info();
      case 'light_wallet_wipe':
        this.file = null;
        return info();
      case 'light_wallet_reveal':
        return this.info.directory;
      default:
        throw `unknown command ${command}`;
    }
  }
  on() {
    return () => undefined;
  }
}

/** Installs fresh storage and, when given, a shell; returns the storage. */
export function installPage(shell?: FakeShell): MemoryStorage {
  const storage = new MemoryStorage();
  g.localStorage = storage;
  g.window = shell ? { __NOLT__: shell } : {};
  return storage;
}

export interface FakeCredential {
  id: Uint8Array;
  secret: Uint8Array;
}

/**
 * An authenticator whose PRF is HMAC-SHA-256 of a per-credential secret, as
 * real ones do; switches decide whether creation and assertion report it.
 */
export class FakeAuthenticator {
  credentials: FakeCredential[] = [];
  prfAtCreate = true;
  prfAtAssert = true;
  refuseCreate = false;
  refuseAssert = false;
  createOptions: CredentialCreationOptions[] = [];
  getOptions: CredentialRequestOptions[] = [];

  private result(credential: FakeCredential, salt: BufferSource | undefined, withPrf: boolean) {
    const rawId = new Uint8Array(credential.id).buffer;
    const first =
      withPrf && salt
        ? new Uint8Array(
            createHmac('sha256', credential.secret)
              .update(new Uint8Array(salt as ArrayBuffer))
              .digest(),
          ).buffer
        : undefined;
    return {
      rawId,
      id: '',
      type: 'public-key',
      getClientExtensionResults: () => (first ? { prf: { enabled: true, results: { first } } } : { prf: { enabled: withPrf } }),
    };
  }

  async create(options: CredentialCreationOptions) {
    this.createOptions.push(options);
    if (this.refuseCreate) return null;
    const credential = { id: new Uint8Array(nodeRandomBytes(16)), secret: new Uint8Array(nodeRandomBytes(32)) };
    this.credentials.push(credential);
    const salt = (options.publicKey!.extensions as { prf?: { eval?: { first?: BufferSource } } }).prf?.eval?.first;
    return this.result(credential, salt, this.prfAtCreate);
  }

  async get(options: CredentialRequestOptions) {
    this.getOptions.push(options);
    if (this.refuseAssert) return null;
    const allowed = options.publicKey!.allowCredentials?.[0]?.id as Uint8Array;
    const credential = this.credentials.find((c) => Buffer.from(c.id).equals(Buffer.from(allowed)));
    if (!credential) throw new Error('The operation either timed out or was not allowed.');
    const salt = (options.publicKey!.extensions as { prf?: { eval?: { first?: BufferSource } } }).prf?.eval?.first;
    return this.result(credential, salt, this.prfAtAssert);
  }
}

/** Puts an authenticator (or none, for a webview without WebAuthn) behind navigator.credentials. */
export function installAuthenticator(authenticator: FakeAuthenticator | null, hostname = 'localhost'): void {
  Object.defineProperty(globalThis, 'navigator', {
    value: authenticator ? { credentials: authenticator } : {},
    configurable: true,
    writable: true,
  });
  g.PublicKeyCredential = authenticator ? class {} : undefined;
  g.location = { hostname };
}

/** A well-formed version-2 document of balance 12.5, for tests that only read it (its key material is not real). */
export const SAMPLE_DOCUMENT: WalletDocumentV2 = {
  version: 2,
  passkeyCredId: 'Y3JlZA',
  prfSalt: 'c2FsdA',
  keyIv: 'aXY',
  keyEnc: 'ZW5j',
  address: 'vorn01qpyd4ud55ns26r3mxsczmrysmfe52f77yqm73kx',
  balance: 12.5,
  createdAt: '2025-01-31T12:00:00.000Z',
  txs: [],
};
