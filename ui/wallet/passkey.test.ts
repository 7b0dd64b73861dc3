import { createHmac } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { encodeAddress } from './address';
import { fromBase64Url, toBase64Url } from './bytes';
import { parseWalletDocument, type WalletDocumentV2 } from './document';
import { unwrapKey } from './keywrap';
import { createWallet, DAMAGED_V1, PasskeyWithoutPrf, passkeysAvailable, relyingPartyId, unlockWallet } from './passkey';
import { FakeAuthenticator, FakeShell, installAuthenticator, installPage } from './testing';

let shell: FakeShell;
let auth: FakeAuthenticator;

beforeEach(() => {
  shell = new FakeShell();
  installPage(shell);
  auth = new FakeAuthenticator();
  installAuthenticator(auth);
});
afterEach(() => {
  for (const name of ['window', 'localStorage', 'PublicKeyCredential', 'location', 'navigator']) delete (globalThis as Record<string, unknown>)[name];
});

const storedDoc = () => parseWalletDocument(shell.file!) as WalletDocumentV2;
const hex = (bytes: Uint8Array) => Buffer.from(bytes).toString('hex');
const bytesOf = (source: BufferSource | undefined) => (ArrayBuffer.isView(source) ? new Uint8Array(source.buffer, source.byteOffset, source.byteLength) : new Uint8Array(source as ArrayBuffer));

/** The wallet key as the authenticator's PRF would unwrap it: for checking what was stored. */
async function keyBehind(doc: WalletDocumentV2, credentialIndex = 0) {
  const salt = fromBase64Url(doc.prfSalt)!;
  const prf = new Uint8Array(createHmac('sha256', auth.credentials[credentialIndex].secret).update(salt).digest());
  return unwrapKey(doc, prf);
}

describe('relyingPartyId', () => {
  it.each<[string, string]>([
    ['', 'localhost'],
    ['localhost', 'localhost'],
    ['nolt.localhost', 'localhost'],
    ['ipc.localhost', 'localhost'],
    ['wallet.example.org', 'wallet.example.org'],
    ['localhost.example.org', 'localhost.example.org'],
    ['notlocalhost', 'notlocalhost'],
  ])('%j gives %s', (host, id) => {
    expect(relyingPartyId(host)).toBe(id);
  });
});

describe('createWallet', () => {
  it('asks for a platform passkey with PRF exactly as the lock needs', async () => {
    installAuthenticator(auth, 'nolt.localhost');
    await createWallet();
    const options = auth.createOptions[0].publicKey!;
    expect(options.rp).toEqual({ name: 'NOLT Light Wallet', id: 'localhost' });
    expect(options.user.name).toBe('nolt-light-wallet');
    expect(options.user.displayName).toBe('NOLT Light Wallet');
    expect(bytesOf(options.user.id)).toHaveLength(16);
    expect(bytesOf(options.challenge)).toHaveLength(32);
    expect(options.pubKeyCredParams).toEqual([
      { type: 'public-key', alg: -7 },
      { type: 'public-key', alg: -257 },
    ]);
    expect(options.authenticatorSelection).toEqual({ authenticatorAttachment: 'platform', residentKey: 'preferred', userVerification: 'required' });
    expect(options.timeout).toBe(60000);
    expect(options.attestation).toBe('none');
    const salt = (options.extensions as { prf: { eval: { first: BufferSource } } }).prf.eval.first;
    expect(toBase64Url(bytesOf(salt))).toBe(storedDoc().prfSalt);
    expect(auth.getOptions).toHaveLength(0);
  });

  it('stores a version-2 document whose key only the passkey opens', async () => {
    const wallet = await createWallet();
    const doc = storedDoc();
    expect(Object.keys(JSON.parse(shell.file!))).toEqual(['version', 'passkeyCredId', 'prfSalt', 'keyIv', 'keyEnc', 'address', 'balance', 'createdAt', 'txs']);
    expect(doc).toMatchObject({ version: 2, balance: 0, txs: [], address: wallet.address });
    expect(fromBase64Url(doc.passkeyCredId)).toEqual(auth.credentials[0].id);
    expect(fromBase64Url(doc.prfSalt)).toHaveLength(32);
    expect(doc.createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    const key = (await keyBehind(doc))!;
    expect(await encodeAddress(key)).toBe(doc.address);
    expect(shell.file).not.toContain('keyHex');
    expect(shell.file!.toLowerCase()).not.toContain(hex(key));
    expect(shell.file).not.toContain(toBase64Url(key));
    expect(JSON.stringify(wallet)).not.toContain(hex(key));
  });

  it('runs one assertion for the PRF output when creation gives none', async () => {
    auth.prfAtCreate = false;
    const wallet = await createWallet();
    expect(auth.getOptions).toHaveLength(1);
    const get = auth.getOptions[0].publicKey!;
    expect(get.allowCredentials).toEqual([{ type: 'public-key', id: auth.credentials[0].id }]);
    expect(get.userVerification).toBe('required');
    expect(get.timeout).toBe(60000);
    expect(get.rpId).toBe('localhost');
    expect(await encodeAddress((await keyBehind(storedDoc()))!)).toBe(wallet.address);
  });

  it.each<[string, () => void, string, boolean]>([
    ['a webview without WebAuthn', () => installAuthenticator(null), 'Passkey not supported in this browser', false],
    ['a refused registration', () => (auth.refuseCreate = true), 'Passkey registration cancelled', false],
    ['a passkey without PRF', () => ((auth.prfAtCreate = false), (auth.prfAtAssert = false)), 'Could not create wallet', true],
    ['PRF at creation and a refused assertion', () => ((auth.prfAtCreate = false), (auth.refuseAssert = true)), 'Could not create wallet', true],
  ])('fails on %s and stores nothing', async (_name, arrange, message, withoutPrf) => {
    arrange();
    const failure = await createWallet().then(
      () => null,
      (e: unknown) => e,
    );
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(message);
    expect(failure instanceof PasskeyWithoutPrf).toBe(withoutPrf);
    expect(shell.file).toBeNull();
  });

  it('makes a new key, address, salt and passkey each time', async () => {
    const a = await createWallet();
    const docA = storedDoc();
    const b = await createWallet();
    const docB = storedDoc();
    expect(a.address).not.toBe(b.address);
    expect(docA.prfSalt).not.toBe(docB.prfSalt);
    expect(docA.passkeyCredId).not.toBe(docB.passkeyCredId);
    expect(hex((await keyBehind(docA, 0))!)).not.toBe(hex((await keyBehind(docB, 1))!));
    for (const address of [a.address, b.address]) {
      expect(address).toHaveLength(45);
      expect(address.startsWith('vorn01q')).toBe(true);
    }
  });
});

describe('unlockWallet', () => {
  it('opens the wallet made by the same passkey', async () => {
    const created = await createWallet();
    const before = shell.file;
    const wallet = await unlockWallet();
    expect(wallet.address).toBe(created.address);
    expect(await wallet.keyMatchesAddress()).toBe(true);
    expect(shell.file).toBe(before);
    const get = auth.getOptions.at(-1)!.publicKey!;
    expect(get.allowCredentials).toEqual([{ type: 'public-key', id: auth.credentials[0].id }]);
    expect(toBase64Url(bytesOf((get.extensions as { prf: { eval: { first: BufferSource } } }).prf.eval.first))).toBe(storedDoc().prfSalt);
  });

  it.each<[string, () => Promise<void>, string]>([
    ['no document', async () => undefined, 'no light wallet — create one'],
    ['a cancelled assertion', async () => void (await createWallet(), (auth.refuseAssert = true)), 'Passkey cancelled'],
    ['an assertion without PRF', async () => void (await createWallet(), (auth.prfAtAssert = false)), 'Passkey unlock failed'],
    [
      'another credential',
      async () => {
        await createWallet();
        const first = shell.file!;
        await createWallet();
        const other = storedDoc().passkeyCredId;
        shell.file = first.replace(/"passkeyCredId": "[^"]*"/, `"passkeyCredId": "${other}"`);
      },
      'Passkey unlock failed',
    ],
    [
      'a changed salt',
      async () => {
        await createWallet();
        shell.file = shell.file!.replace(/"prfSalt": "[^"]*"/, `"prfSalt": "${toBase64Url(new Uint8Array(32))}"`);
      },
      'Passkey unlock failed',
    ],
  ])('fails with %s and changes nothing', async (_name, arrange, message) => {
    await arrange();
    const before = shell.file;
    await expect(unlockWallet()).rejects.toThrow(message);
    expect(shell.file).toBe(before);
  });

  describe('a version-1 document', () => {
    const key = Uint8Array.from({ length: 32 }, (_, i) => 100 + i);
    async function storeV1(addressKey = key) {
      const created = await createWallet();
      void created;
      const v2 = JSON.parse(shell.file!);
      const v1 = {
        version: 1,
        passkeyCredId: v2.passkeyCredId,
        keyHex: hex(key),
        address: await encodeAddress(addressKey),
        balance: 25,
        createdAt: '2024-05-01T00:00:00.000Z',
        txs: [{ id: 'demo_00000000', kind: 'demo', at: '2024-05-01T00:00:00.000Z', amount: 25, memo: 'demo credit · this device only' }],
        unlocked: true,
      };
      shell.file = JSON.stringify(v1, null, 2);
      return v1;
    }

    it('is rewritten as version 2 at an unlock that gives PRF output', async () => {
      const v1 = await storeV1();
      const wallet = await unlockWallet();
      const doc = storedDoc();
      expect(doc).toMatchObject({ version: 2, passkeyCredId: v1.passkeyCredId, address: v1.address, balance: 25, createdAt: v1.createdAt, txs: v1.txs });
      expect(shell.file).not.toContain('keyHex');
      expect(shell.file).not.toContain('unlocked');
      expect(shell.file!.toLowerCase()).not.toContain(hex(key));
      expect(hex((await keyBehind(doc))!)).toBe(hex(key));
      expect(wallet.address).toBe(v1.address);
      expect(wallet.doc.version).toBe(2);
    });

    it.each<[string, boolean]>([
      ['with PRF output', true],
      ['without PRF output', false],
    ])('is refused and left byte for byte when its key does not give its address (%s)', async (_name, prf) => {
      await storeV1(Uint8Array.from({ length: 32 }, (_, i) => 200 - i));
      auth.prfAtAssert = prf;
      const before = shell.file;
      const asked = auth.getOptions.length;
      await expect(unlockWallet()).rejects.toThrow(DAMAGED_V1);
      expect(shell.file).toBe(before);
      expect(auth.getOptions).toHaveLength(asked);
    });

    it('opens as it is when the unlock gives no PRF output', async () => {
      await storeV1();
      auth.prfAtAssert = false;
      const before = shell.file;
      const wallet = await unlockWallet();
      expect(shell.file).toBe(before);
      expect(wallet.doc.version).toBe(1);
      expect(wallet.balance).toBe(25);
    });
  });

  it('refuses a passphrase-locked wallet without asking the authenticator', async () => {
    await createWallet();
    shell.file = shell.file!.replace(/\n}$/, ',\n  "lock": "passphrase",\n  "kdfIterations": 600000\n}');
    const asked = auth.getOptions.length;
    await expect(unlockWallet()).rejects.toThrow('This wallet is locked with a passphrase');
    expect(auth.getOptions).toHaveLength(asked);
  });
});

describe('passkeysAvailable', () => {
  it.each<[string, FakeAuthenticator | null, boolean]>([
    ['with an authenticator', new FakeAuthenticator(), true],
    ['without WebAuthn', null, false],
  ])('%s', (_name, authenticator, available) => {
    installAuthenticator(authenticator);
    expect(passkeysAvailable()).toBe(available);
  });
});
