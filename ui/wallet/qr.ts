// The QR generator is only loaded the first time an address is shown for receiving.

interface QrModule {
  toDataURL(text: string, options: Record<string, unknown>): Promise<string>;
}

/** A PNG data URL of the address: level M, 168 px wide, a 2-module margin, black on white. */
export async function addressQr(address: string): Promise<string> {
  const loaded = (await import('qrcode')) as unknown as QrModule & { default?: QrModule };
  const qr = typeof loaded.toDataURL === 'function' ? loaded : loaded.default!;
  return qr.toDataURL(address, {
    errorCorrectionLevel: 'M',
    width: 168,
    margin: 2,
    color: { dark: '#000000', light: '#ffffff' },
  });
}
