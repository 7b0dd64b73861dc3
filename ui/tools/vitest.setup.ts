import { afterAll } from 'vitest';

// Preact runs the effects of a render made outside act() at the next
// animation frame, or after a 100 ms timer that then cancels that frame. A DOM
// test file must not end before that timer fires: its window globals, such as
// cancelAnimationFrame, go with the file, and the late timer would throw. A
// later timer fires after it.
afterAll(async () => {
  if (typeof window === 'undefined') return;
  await new Promise((resolve) => setTimeout(resolve, 150));
});
