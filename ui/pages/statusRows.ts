import type { BrowserStatus } from '../bridge/types';
import type { FooterFigures } from '../state/footerFigures';

export type StatusRow = readonly [name: string, value: string];

function text(v: unknown): string | null {
  return typeof v === 'string' && v.length > 0 ? v : null;
}

function count(v: number | null | undefined): string {
  return typeof v === 'number' && Number.isFinite(v) ? String(v) : '—';
}

export function statusRows(status: BrowserStatus | null, figures: FooterFigures | null, registryHost: string): StatusRow[] {
  return [
    ['Product', text(status?.product) ?? 'NOLT'],
    ['Version', text(status?.version) ?? '—'],
    ['Default scheme', text(status?.defaultScheme) ?? 'vorn'],
    ['Registry', registryHost],
    ['Nolt phase', text(figures?.phase) ?? '1'],
    ['Peers', count(figures?.peers)],
    ['Computes', count(figures?.computes)],
  ];
}
