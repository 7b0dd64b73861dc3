// The basket: kept in localStorage under "orchard.basket"; visits counted in
// the cookie "orchard_visits" (path "/", so only a session of its own keeps
// it from other realms of the same gateway).
'use strict';

const KEY = 'orchard.basket';

function readBasket() {
  try {
    const items = JSON.parse(localStorage.getItem(KEY) || '[]');
    return Array.isArray(items) ? items : [];
  } catch {
    return [];
  }
}

function show() {
  const items = readBasket();
  document.getElementById('basket').textContent = items.length ? `In your basket: ${items.join(', ')}.` : 'Your basket is empty.';
  const keys = Object.keys(localStorage).sort();
  document.getElementById('storage-keys').textContent = `Storage keys this page can see: ${keys.join(', ') || 'none'}.`;
}

function countVisit() {
  const match = /(?:^|;\s*)orchard_visits=(\d+)/.exec(document.cookie);
  const visits = (match ? Number(match[1]) : 0) + 1;
  document.cookie = `orchard_visits=${visits}; path=/; SameSite=Lax`;
  document.getElementById('visits').textContent =
    `Visits counted by cookie: ${visits}. Cookies this page can see: ${document.cookie || 'none'}.`;
}

document.addEventListener('click', (event) => {
  const button = event.target.closest('button');
  if (!button) return;
  if (button.dataset.fruit) localStorage.setItem(KEY, JSON.stringify([...readBasket(), button.dataset.fruit]));
  if ('empty' in button.dataset) localStorage.removeItem(KEY);
  show();
});

show();
countVisit();
