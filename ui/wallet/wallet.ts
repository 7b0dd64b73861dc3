// The light wallet's operations in one place for the panel.
export { encodeAddress, isValidAddress } from './address';
export { parseWalletDocument, OpenWallet, lockKind } from './document';
export type { WalletDocument, WalletTx } from './document';
export { formatAmount } from './format';
export { creditDemo, sendFromWallet, reviewRefusal, readAmount, DEMO_CREDIT } from './ledger';
export { createWallet, unlockWallet, passkeysAvailable } from './passkey';
export { createPassphraseWallet, unlockPassphraseWallet, protectWithPassphrase, checkNewPassphrase } from './passphrase';
export { invokeOrNull, loadStorageInfo, loadWallet, revealWalletFolder, saveWallet, wipeWallet } from './storage';
