import { describe, expect, it } from 'vitest';
import { iconOf, withIcon } from './icons';
import type { ContentEntry, ContentTab } from './history';

const PNG = 'data:image/png;base64,iVBO';
const page: ContentEntry = {
  kind: 'content',
  label: 'atlas',
  base: 'http://gw/atlas/',
  gateway: 'http://gw/',
  url: 'http://gw/atlas/',
  display: 'vorn://atlas.vorn/',
  title: '',
};
const tab = (entry: ContentEntry | string): ContentTab => ({ id: 't', title: '', displayUrl: '', hit: null, loading: false, history: ['home', entry], historyIndex: 1 });

describe('tab icons', () => {
  it('are set, kept when nothing changes, and dropped', () => {
    const set = withIcon({}, 't', PNG);
    expect(set).toEqual({ t: PNG });
    expect(withIcon(set, 't', PNG)).toBe(set);
    expect(withIcon(set, 't', null)).toEqual({});
    expect(withIcon(set, 'other', null)).toBe(set);
  });

  it('show only while the tab is on a realm page', () => {
    expect(iconOf({ t: PNG }, tab(page))).toBe(PNG);
    expect(iconOf({ t: PNG }, tab('help'))).toBeNull();
    expect(iconOf({}, tab(page))).toBeNull();
  });
});
