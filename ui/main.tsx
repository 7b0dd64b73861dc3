import { render } from 'preact';
import './theme/theme.css';
import { ResultView } from './pages/ResultView';

const root = document.getElementById('root');
if (root) {
  render(
    <ResultView
      hit={{ kind: 'builtin', page: 'home', label: 'home' }}
      tab={{ id: 'tab-0-1', title: 'Home', displayUrl: 'vorn://home.vorn/', input: 'home', hit: null, loading: false, history: ['home'], historyIndex: 0 }}
      onNavigate={() => undefined}
    />,
    root,
  );
}
