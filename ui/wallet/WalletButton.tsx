/**
 * The header's slot for the light wallet's balance button. The header renders
 * it between the address field and the theme toggle; it takes no props and
 * may render nothing.
 */
export function WalletButton() {
  return null;
}
