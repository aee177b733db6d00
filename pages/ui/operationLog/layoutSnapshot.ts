// A text snapshot of the window and the timeline's layout at one moment, for problem reports: sizes,
// scroll offsets, how many clips the timeline drew and which frames, and how crowded the page is.

const MEASURED = ['.timeline-panel', '.timeline-scroll', '.timeline-content', '.master-audio-meter'] as const;

const whole = (value: number): number => Math.round(value);

function boxLine(doc: Document, selector: string): string {
  const element = doc.querySelector(selector);
  if (!element) return `${selector}：沒有`;
  const box = element.getBoundingClientRect();
  return (
    `${selector}：位置 (${whole(box.left)},${whole(box.top)}) 大小 ${whole(box.width)}×${whole(box.height)}` +
    `｜可見寬 ${element.clientWidth} 內容寬 ${element.scrollWidth}` +
    `｜捲動 左 ${whole(element.scrollLeft)} 上 ${whole(element.scrollTop)}`
  );
}

// The ten most frequent element kinds ("tag.firstClass") inside the timeline panel, most frequent first.
function elementKinds(panel: Element | null): string {
  if (!panel) return '';
  const counts = new Map<string, number>();
  for (const element of panel.querySelectorAll('*')) {
    const first = element.classList[0];
    const kind = `${element.tagName.toLowerCase()}${first ? `.${first}` : ''}`;
    counts.set(kind, (counts.get(kind) ?? 0) + 1);
  }
  return [...counts.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, 10)
    .map(([kind, count]) => `${kind} ${count}`)
    .join('、');
}

/** The snapshot's lines, joined by line breaks. */
export function layoutSnapshotText(view: Window = window): string {
  const doc = view.document;
  const focused = typeof doc.hasFocus === 'function' && doc.hasFocus();
  const lines = [`視窗：${view.innerWidth}×${view.innerHeight}（縮放 ${view.devicePixelRatio}）｜畫面可見度 ${doc.visibilityState}｜焦點 ${focused ? '有' : '沒有'}`];
  for (const selector of MEASURED) lines.push(boxLine(doc, selector));
  const scroll = doc.querySelector('.timeline-scroll');
  const drawnClips = scroll ? scroll.querySelectorAll('.timeline-clip[data-clip-id]').length : 0;
  const drawn = doc.querySelector('.timeline-content')?.getAttribute('data-visible-window') || '?';
  lines.push(`時間軸畫出來的片段：${drawnClips}｜畫的範圍（格）：${drawn}`);
  lines.push(`時間軸元素數量：${elementKinds(doc.querySelector('.timeline-panel'))}`);
  lines.push(`整頁元素數量：${doc.getElementsByTagName('*').length}`);
  return lines.join('\n');
}
