import type { LightWalletInfo } from '../bridge/types';
import { Face } from './faces';
import { TextButton } from './parts';
import { lockWord, revealPlace, type LockWord } from './panelState';
import type { Panel } from './usePanel';

export function storageNote(info: LightWalletInfo): string {
  if (info.icloud) return 'Keys & address sync via iCloud Drive when signed into iCloud.';
  if (info.platform === 'macos') return 'iCloud Drive not found — storing on this Mac only.';
  // An ordinary browser keeps the keys in its own storage, not in a folder.
  if (info.platform === 'web') return "Keys live in this browser's local storage on this computer.";
  return 'Keys live in a local folder on this computer.';
}

function Warning({ icloud, lock }: { icloud: boolean; lock: LockWord }) {
  return (
    <p
      data-no-drag
      class="titlebar-no-drag rounded-lg border border-amber-500/35 bg-amber-500/10 px-3 py-2 text-[0.75rem] leading-relaxed text-foreground/85"
    >
      Your VORN lives on{' '}
      <b data-no-drag class="titlebar-no-drag font-semibold">
        this device
      </b>
      {icloud ? ' (backed by iCloud Drive)' : ''}. Lose the device or forget your {lock} →{' '}
      <b data-no-drag class="titlebar-no-drag font-semibold">
        lose your VORN
      </b>
      . Disposable — spend on nolt sites.
    </p>
  );
}

function StorageBox({ info, onReveal }: { info: LightWalletInfo; onReveal: (() => void) | null }) {
  const small = 'titlebar-no-drag mono break-all text-[0.65rem] text-muted';
  return (
    <div data-no-drag class="titlebar-no-drag flex flex-col gap-1 rounded-lg border border-border bg-surface px-3 py-2">
      <span data-no-drag class="titlebar-no-drag text-[0.6rem] uppercase tracking-[0.18em] text-dim">
        {info.icloud ? 'iCloud' : 'Wallet directory'}
      </span>
      <span data-no-drag class="titlebar-no-drag text-[0.8rem] text-foreground/90">
        {info.storageLabel}
      </span>
      {!(info.icloud && info.platform === 'macos') && (
        <span data-no-drag class={small} data-testid="wallet-directory">
          {info.directory}
        </span>
      )}
      {info.icloud && (
        <span data-no-drag class={small}>
          iCloud Drive → NOLT → light-wallet.json
        </span>
      )}
      <span data-no-drag class="titlebar-no-drag text-[0.7rem] text-muted">
        {storageNote(info)}
      </span>
      {onReveal !== null && (
        <div data-no-drag class="titlebar-no-drag -ml-2">
          <TextButton onClick={onReveal}>Open folder…</TextButton>
        </div>
      )}
    </div>
  );
}

/** The drop-down under the balance button: fixed head, warning, storage, error line and one face. */
export function WalletPanel({ panel }: { panel: Panel }) {
  const { state } = panel;
  return (
    <div
      role="dialog"
      data-overlay
      aria-label="Light wallet"
      data-no-drag
      class="titlebar-no-drag absolute right-0 top-full z-50 mt-2 max-h-[calc(100vh-var(--chrome-h)-1rem)] w-[min(22.5rem,calc(100vw-1.5rem))] overflow-y-auto rounded-xl border border-border chrome-solid legible text-foreground shadow-2xl shadow-black/60 backdrop-blur-xl"
    >
      <div data-no-drag class="titlebar-no-drag flex items-start justify-between gap-3 border-b border-border px-4 py-3">
        <div data-no-drag class="titlebar-no-drag flex flex-col gap-0.5">
          <span data-no-drag class="titlebar-no-drag text-[0.65rem] font-semibold uppercase tracking-[0.18em] text-dim">
            Light wallet
          </span>
          <span data-no-drag class="titlebar-no-drag text-[0.85rem] text-foreground/85">
            VORN on this device
          </span>
        </div>
        <TextButton onClick={panel.close}>Dismiss</TextButton>
      </div>
      <div data-no-drag class="titlebar-no-drag flex flex-col gap-3 px-4 py-3">
        <Warning icloud={state.info?.icloud === true} lock={lockWord(state)} />
        {state.info && <StorageBox info={state.info} onReveal={revealPlace(state) === 'storage' ? panel.reveal : null} />}
        {state.error && (
          <p data-no-drag role="alert" class="titlebar-no-drag rounded-md bg-danger/10 px-3 py-2 text-[0.75rem] text-danger">
            {state.error}
          </p>
        )}
        <Face panel={panel} />
      </div>
    </div>
  );
}
