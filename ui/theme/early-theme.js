// Sets the theme before the first paint, so a start never flashes the other
// one: the reading of readTheme in theme.ts, which takes over once the
// interface runs. The builds put this file inline into ui/index.html and
// the shell's fallback page, where the content policy admits it by its hash.
(function () {
  var theme = null;
  try {
    theme = localStorage.getItem('nolt.theme');
  } catch (e) {
    theme = null;
  }
  if (theme !== 'light' && theme !== 'dark') {
    try {
      theme = window.matchMedia('(prefers-color-scheme: light)').matches ? 'light' : 'dark';
    } catch (e) {
      theme = 'dark';
    }
  }
  document.documentElement.setAttribute('data-theme', theme);
})();
