import type { OpenWallet } from './document';
import { formatAmount } from './format';
import { Button, Caption, Field, Notice, PrimaryButton, TextButton } from './parts';
import { revealPlace } from './panelState';
import type { Face as FaceState, StoredLock } from './panelState';
import type { Panel } from './usePanel';

const PASSKEYS_UNAVAILABLE = 'Passkeys are not available in this window, so the wallet is locked with a passphrase instead.';
const PASSKEY_WALLET_HERE =
  'Passkeys are not available in this window, and this wallet is locked with a passkey. Open it where passkeys work.';
const PASSKEY_WITHOUT_PRF = 'This passkey cannot lock a wallet (it offers no PRF), so lock it with a passphrase instead.';
const UNREADABLE_FILE = 'The wallet file cannot be read, so it is left untouched. Open its folder to move it aside or put back a copy.';
const UNREADABLE_BROWSER_COPY = 'The wallet kept in this browser cannot be read, so it is left untouched.';
const LEGACY_WALLET_HERE = 'Passkeys are not available in this window. Choose a passphrase to lock this older wallet with instead.';

function Line({ children, tone = 'text-muted' }: { children: preact.ComponentChildren; tone?: string }) {
  return (
    <p data-no-drag class={`titlebar-no-drag text-[0.75rem] ${tone}`}>
      {children}
    </p>
  );
}

function lockCaption(kind: 'Passkey' | 'Passphrase', icloud: boolean): string {
  return `${kind} · keys file on disk${icloud ? ' (iCloud)' : ''} · no recovery seed`;
}

function NewPassphrase({ panel, action, busyText, run }: { panel: Panel; action: string; busyText: string; run: () => void }) {
  const { fields, busy } = panel.state;
  return (
    <>
      <Field
        label="Passphrase (at least 10 characters)"
        type="password"
        autoComplete="new-password"
        value={fields.passphrase}
        onInput={(v) => panel.setField('passphrase', v)}
      />
      <Field
        label="Repeat passphrase"
        type="password"
        autoComplete="new-password"
        value={fields.passphraseAgain}
        onInput={(v) => panel.setField('passphraseAgain', v)}
        onEnter={run}
      />
      <PrimaryButton disabled={busy} onClick={run}>
        {busy ? busyText : action}
      </PrimaryButton>
    </>
  );
}

function CreateFace({ panel, face }: { panel: Panel; face: Extract<FaceState, { kind: 'create' }> }) {
  const { busy, passkeys } = panel.state;
  const icloud = panel.state.info?.icloud === true;
  if (!face.passphrase) {
    return (
      <>
        <PrimaryButton disabled={busy} onClick={panel.createWithPasskey}>
          {busy ? 'Creating…' : 'Create with passkey'}
        </PrimaryButton>
        <Caption>{lockCaption('Passkey', icloud)}</Caption>
        <TextButton wide onClick={() => panel.choosePassphrase(true)}>
          Use a passphrase instead
        </TextButton>
      </>
    );
  }
  return (
    <>
      {!passkeys && <Notice>{PASSKEYS_UNAVAILABLE}</Notice>}
      {passkeys && face.passkeyWithoutPrf && <Notice>{PASSKEY_WITHOUT_PRF}</Notice>}
      <NewPassphrase panel={panel} action="Create with passphrase" busyText="Creating…" run={panel.createWithPassphrase} />
      <Caption>{lockCaption('Passphrase', icloud)}</Caption>
      {passkeys && (
        <TextButton wide onClick={() => panel.choosePassphrase(false)}>
          Use a passkey instead
        </TextButton>
      )}
    </>
  );
}

function UnlockFace({ panel, lock }: { panel: Panel; lock: StoredLock }) {
  const { busy, passkeys, fields, info } = panel.state;
  const icloud = info?.icloud === true;
  if (lock === 'unreadable') {
    const folder = revealPlace(panel.state) === 'notice';
    return (
      <>
        <Notice>{folder ? UNREADABLE_FILE : UNREADABLE_BROWSER_COPY}</Notice>
        {folder && <Button onClick={panel.reveal}>Open folder…</Button>}
      </>
    );
  }
  if (lock === 'passphrase') {
    return (
      <>
        <Field
          label="Passphrase"
          type="password"
          autoComplete="current-password"
          value={fields.passphrase}
          onInput={(v) => panel.setField('passphrase', v)}
          onEnter={panel.unlockWithPassphrase}
        />
        <PrimaryButton disabled={busy} onClick={panel.unlockWithPassphrase}>
          {busy ? 'Unlocking…' : 'Unlock with passphrase'}
        </PrimaryButton>
        <Caption>{lockCaption('Passphrase', icloud)}</Caption>
      </>
    );
  }
  if (lock === 'legacy' && !passkeys) {
    return (
      <>
        <Notice>{LEGACY_WALLET_HERE}</Notice>
        <NewPassphrase panel={panel} action="Lock with passphrase" busyText="Locking…" run={panel.protectWithPassphrase} />
        <Caption>{lockCaption('Passphrase', icloud)}</Caption>
      </>
    );
  }
  return (
    <>
      {!passkeys && <Notice>{PASSKEY_WALLET_HERE}</Notice>}
      <PrimaryButton disabled={busy} onClick={panel.unlockWithPasskey}>
        {busy ? 'Passkey…' : 'Unlock with passkey'}
      </PrimaryButton>
      <Caption>{lockCaption('Passkey', icloud)}</Caption>
    </>
  );
}

function MainFace({ panel, wallet }: { panel: Panel; wallet: OpenWallet }) {
  return (
    <>
      <div data-no-drag class="titlebar-no-drag flex flex-col gap-1.5 rounded-lg border border-border bg-surface px-3 py-3">
        <span data-no-drag class="titlebar-no-drag text-[0.6rem] uppercase tracking-[0.18em] text-dim">
          Balance
        </span>
        <span data-no-drag class="titlebar-no-drag mono text-2xl tabular-nums text-foreground" data-testid="wallet-balance">
          {formatAmount(wallet.balance)}
          <span data-no-drag class="titlebar-no-drag ml-2 text-[0.75rem] text-muted">
            VORN
          </span>
        </span>
        <span data-no-drag class="titlebar-no-drag mono break-all text-[0.65rem] text-muted" data-testid="wallet-address">
          {wallet.address}
        </span>
      </div>
      <div data-no-drag class="titlebar-no-drag grid grid-cols-2 gap-2">
        <Button onClick={() => panel.goTo('receive')}>Receive</Button>
        <Button onClick={panel.startSend}>Send</Button>
      </div>
      <TextButton wide onClick={panel.demo}>
        + demo 12.5 VORN (this device only)
      </TextButton>
      <div data-no-drag class="titlebar-no-drag flex items-center justify-between">
        <TextButton onClick={panel.lock}>Lock</TextButton>
        <TextButton danger onClick={panel.wipe}>
          Wipe wallet file
        </TextButton>
      </div>
    </>
  );
}

function ReceiveFace({ panel, wallet, qr }: { panel: Panel; wallet: OpenWallet; qr: string | null }) {
  return (
    <>
      <div data-no-drag class="titlebar-no-drag">
        <TextButton onClick={() => panel.goTo('main')}>← Back</TextButton>
      </div>
      <Line>Scan or copy · received VORN stays on this device storage</Line>
      <div data-no-drag class="titlebar-no-drag mx-auto rounded-lg bg-white p-2">
        {qr ? (
          <img data-no-drag class="titlebar-no-drag block h-[168px] w-[168px]" src={qr} width={168} height={168} alt="vorn0 receive QR" />
        ) : (
          <div data-no-drag class="titlebar-no-drag h-[168px] w-[168px] animate-pulse rounded bg-neutral-200" aria-hidden="true" />
        )}
      </div>
      <div data-no-drag class="titlebar-no-drag mono break-all rounded-md border border-border px-3 py-2 text-[0.7rem] text-foreground/85">
        {wallet.address}
      </div>
      <Button onClick={panel.copyAddress}>Copy address</Button>
    </>
  );
}

function SendForm({ panel }: { panel: Panel }) {
  const { fields } = panel.state;
  return (
    <>
      <div data-no-drag class="titlebar-no-drag">
        <TextButton onClick={() => panel.goTo('main')}>← Back</TextButton>
      </div>
      <Line>Step 1 of 2 — where &amp; how much</Line>
      <Field
        label="To (vorn0 address)"
        mono
        placeholder="vorn01…"
        value={fields.recipient}
        onInput={(v) => panel.setField('recipient', v)}
      />
      <Field
        label="Amount (VORN)"
        inputMode="decimal"
        placeholder="0.00"
        value={fields.amount}
        onInput={(v) => panel.setField('amount', v)}
      />
      <Field label="Memo (optional)" value={fields.memo} onInput={(v) => panel.setField('memo', v)} onEnter={panel.review} />
      <PrimaryButton onClick={panel.review}>Review send →</PrimaryButton>
    </>
  );
}

function SendConfirm({ panel }: { panel: Panel }) {
  const { fields } = panel.state;
  const memo = fields.memo.trim();
  const row = 'titlebar-no-drag flex gap-3 text-[0.75rem]';
  const key = 'titlebar-no-drag w-12 shrink-0 text-muted';
  return (
    <>
      <div data-no-drag class="titlebar-no-drag">
        <TextButton onClick={() => panel.goTo('send1')}>← Edit</TextButton>
      </div>
      <Line>Step 2 of 2 — confirm</Line>
      <div data-no-drag class="titlebar-no-drag flex flex-col gap-2 rounded-lg border border-border bg-surface px-3 py-3">
        <div data-no-drag class={row}>
          <span data-no-drag class={key}>
            Send
          </span>
          <b data-no-drag class="titlebar-no-drag mono font-semibold text-foreground">
            {fields.amount} VORN
          </b>
        </div>
        <div data-no-drag class={row}>
          <span data-no-drag class={key}>
            To
          </span>
          <span data-no-drag class="titlebar-no-drag mono break-all text-foreground/85">
            {fields.recipient.trim()}
          </span>
        </div>
        {memo && (
          <div data-no-drag class={row}>
            <span data-no-drag class={key}>
              Memo
            </span>
            <span data-no-drag class="titlebar-no-drag break-words text-foreground/85">
              {memo}
            </span>
          </div>
        )}
      </div>
      <Line tone="text-danger">Leaves this device’s light wallet. No recovery if wrong.</Line>
      <PrimaryButton onClick={panel.confirmSend}>Confirm send</PrimaryButton>
    </>
  );
}

/** The one face the panel offers below its fixed parts. */
export function Face({ panel }: { panel: Panel }) {
  const face = panel.state.face;
  switch (face.kind) {
    case 'create':
      return <CreateFace panel={panel} face={face} />;
    case 'unlock':
      return <UnlockFace panel={panel} lock={face.lock} />;
    case 'main':
      return <MainFace panel={panel} wallet={face.wallet} />;
    case 'receive':
      return <ReceiveFace panel={panel} wallet={face.wallet} qr={face.qr} />;
    case 'send1':
      return <SendForm panel={panel} />;
    case 'send2':
      return <SendConfirm panel={panel} />;
    default:
      return unreachable(face);
  }
}

function unreachable(face: never): never {
  throw new Error(`no wallet face for ${JSON.stringify(face)}`);
}
