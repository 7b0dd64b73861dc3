import { describe, expect, it } from 'vitest';
import type { BrowserStatus } from '../bridge/types';
import { statusRows } from './statusRows';

const status: BrowserStatus = {
  version: '0.2.0',
  product: 'NOLT',
  defaultScheme: 'vorn',
  registryUrl: 'https://r',
  namesPath: '',
  nameCount: 0,
  gateway: null,
  termsPath: '',
  termCount: 0,
};

describe('statusRows', () => {
  it('shows the fallbacks before anything has arrived', () => {
    expect(statusRows(null, null, 'reg.example')).toEqual([
      ['Product', 'NOLT'],
      ['Version', '—'],
      ['Default scheme', 'vorn'],
      ['Registry', 'reg.example'],
      ['Nolt phase', '1'],
      ['Peers', '—'],
      ['Computes', '—'],
    ]);
  });

  it('shows the status and the figures once known, zero included', () => {
    const rows = statusRows({ ...status, product: 'NOLT Dev' }, { phase: '2', peers: 0, computes: 12 }, 'h');
    expect(rows.map(([, v]) => v)).toEqual(['NOLT Dev', '0.2.0', 'vorn', 'h', '2', '0', '12']);
  });
});
