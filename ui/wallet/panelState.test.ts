import { describe, expect, it } from 'vitest';
import type { LightWalletInfo } from '../bridge/types';
import { OpenWallet, PASSPHRASE_LOCK } from './document';
import { balanceLabel, initialPanel, lockWord, panelReducer, pillFigure, pillProblem, revealPlace, type PanelAction, type PanelState } from './panelState';
import { SAMPLE_DOCUMENT } from './testing';

const DOC = SAMPLE_DOCUMENT;
const INFO: LightWalletInfo = {
  platform: 'linux',
  storageKind: 'local',
  storageLabel: 'Local folder',
  directory: '/d',
  filePath: '/d/light-wallet.json',
  exists: true,
  icloud: false,
};
const wallet = new OpenWallet(DOC, new Uint8Array(32));
const richer = wallet.withDocument({ ...DOC, balance: 25 });
const other = new OpenWallet({ ...DOC, address: 'vorn01other' }, new Uint8Array(32));

const run = (actions: PanelAction[], passkeys = true): PanelState => actions.reduce(panelReducer, initialPanel(passkeys));
const summary = (s: PanelState) => ({
  face: s.face.kind,
  label: balanceLabel(s),
  qr: s.face.kind === 'receive' ? s.face.qr : undefined,
});

describe('panelReducer', () => {
  it.each<[string, PanelAction[], ReturnType<typeof summary>]>([
    ['nothing stored', [{ type: 'refreshed', doc: null, info: { ...INFO, exists: false } }], { face: 'create', label: '—', qr: undefined }],
    ['a stored wallet, locked', [{ type: 'refreshed', doc: DOC, info: INFO }], { face: 'unlock', label: '12.50', qr: undefined }],
    ['a file that cannot be read', [{ type: 'refreshed', doc: null, info: INFO }], { face: 'unlock', label: '—', qr: undefined }],
    [
      'a refresh while open keeps the wallet shown',
      [
        { type: 'opened', wallet },
        { type: 'refreshed', doc: null, info: { ...INFO, exists: false } },
      ],
      { face: 'main', label: '12.50', qr: undefined },
    ],
    [
      'a lock after a credit shows the last balance',
      [{ type: 'opened', wallet }, { type: 'updated', wallet: richer, sent: false }, { type: 'locked' }],
      { face: 'unlock', label: '25.00', qr: undefined },
    ],
    ['a wipe offers a new wallet', [{ type: 'opened', wallet }, { type: 'wiped' }], { face: 'create', label: '—', qr: undefined }],
    [
      'a QR image for the shown wallet',
      [
        { type: 'opened', wallet },
        { type: 'screen', screen: 'receive' },
        { type: 'qr', wallet, url: 'data:q' },
      ],
      { face: 'receive', label: '12.50', qr: 'data:q' },
    ],
    [
      'a QR image for a wallet no longer shown is dropped',
      [
        { type: 'opened', wallet: other },
        { type: 'opened', wallet },
        { type: 'screen', screen: 'receive' },
        { type: 'qr', wallet: other, url: 'data:q' },
      ],
      { face: 'receive', label: '12.50', qr: null },
    ],
    [
      'leaving the receive screen clears its image',
      [{ type: 'opened', wallet }, { type: 'screen', screen: 'receive' }, { type: 'qr', wallet, url: 'data:q' }, { type: 'toggle' }, { type: 'screen', screen: 'receive' }],
      { face: 'receive', label: '12.50', qr: null },
    ],
    ['screens need an open wallet', [{ type: 'screen', screen: 'send1' }], { face: 'create', label: '—', qr: undefined }],
  ])('%s', (_name, actions, expected) => {
    expect(summary(run(actions))).toEqual(expected);
  });

  it('keeps the send inputs across screens and empties them after a send', () => {
    const typed = run([
      { type: 'opened', wallet },
      { type: 'screen', screen: 'send1' },
      { type: 'field', field: 'amount', value: '2' },
      { type: 'field', field: 'recipient', value: ' VORN01X ' },
      { type: 'screen', screen: 'send2' },
      { type: 'screen', screen: 'send1' },
    ]);
    expect(typed.fields).toMatchObject({ recipient: ' VORN01X ', amount: '2' });
    const sent = panelReducer(typed, { type: 'updated', wallet: richer, sent: true });
    expect(sent.face.kind).toBe('main');
    expect(sent.fields).toMatchObject({ recipient: '', amount: '', memo: '' });
  });

  it('turns a passkey without PRF into the passphrase form, and forgets typed passphrases when it settles', () => {
    const s = run([{ type: 'field', field: 'passphrase', value: 'secret secret' }, { type: 'started' }, { type: 'settled', error: 'Could not create wallet', passkeyWithoutPrf: true }]);
    expect(s.face).toEqual({ kind: 'create', passphrase: true, passkeyWithoutPrf: true });
    expect(s.error).toBe('Could not create wallet');
    expect(s.busy).toBe(false);
    expect(s.fields.passphrase).toBe('');
  });

  it('starts on the passphrase form where there are no passkeys', () => {
    expect(run([], false).face).toEqual({ kind: 'create', passphrase: true, passkeyWithoutPrf: false });
  });
});

describe('what the button, the warning and the folder button say for each stored wallet', () => {
  const passphraseDoc = { ...DOC, lock: PASSPHRASE_LOCK } as const;
  it.each<[string, PanelAction[], boolean, { figure: string; problem: string | null; lock: string; reveal: string | null }]>([
    ['no wallet anywhere', [{ type: 'refreshed', doc: null, info: { ...INFO, exists: false } }], true, { figure: '0', problem: null, lock: 'passkey', reveal: 'storage' }],
    ['no wallet, no passkeys here', [{ type: 'refreshed', doc: null, info: { ...INFO, exists: false } }], false, { figure: '0', problem: null, lock: 'passphrase', reveal: 'storage' }],
    ['a passkey wallet, locked', [{ type: 'refreshed', doc: DOC, info: INFO }], true, { figure: '12.50', problem: null, lock: 'passkey', reveal: 'storage' }],
    ['a passphrase wallet, locked', [{ type: 'refreshed', doc: passphraseDoc, info: INFO }], true, { figure: '12.50', problem: null, lock: 'passphrase', reveal: 'storage' }],
    [
      'a file that cannot be read: the balance is unknown, the lock too, and the folder is offered once, by the notice',
      [{ type: 'refreshed', doc: null, info: INFO }],
      true,
      { figure: '—', problem: 'the wallet file cannot be read', lock: 'passkey or passphrase', reveal: 'notice' },
    ],
    ['the same without passkeys', [{ type: 'refreshed', doc: null, info: INFO }], false, { figure: '—', problem: 'the wallet file cannot be read', lock: 'passkey or passphrase', reveal: 'notice' }],
    [
      'an unreadable copy in an ordinary browser has no folder',
      [{ type: 'refreshed', doc: null, info: { ...INFO, platform: 'web' } }],
      true,
      { figure: '—', problem: 'the wallet file cannot be read', lock: 'passkey or passphrase', reveal: null },
    ],
    ['a wallet in iCloud Drive', [{ type: 'refreshed', doc: DOC, info: { ...INFO, icloud: true, platform: 'macos' } }], true, { figure: '12.50', problem: null, lock: 'passkey', reveal: null }],
    ['an open wallet of 0', [{ type: 'opened', wallet: wallet.withDocument({ ...DOC, balance: 0 }) }], true, { figure: '0.0000', problem: null, lock: 'passkey', reveal: null }],
  ])('%s', (_name, actions, passkeys, expected) => {
    const s = run(actions, passkeys);
    expect({ figure: pillFigure(s), problem: pillProblem(s), lock: lockWord(s), reveal: revealPlace(s) }).toEqual(expected);
  });
});
