// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { layoutSnapshotText } from './layoutSnapshot.ts';

describe('the layout snapshot', () => {
  it('measures the timeline parts, counts drawn clips and element kinds, and names missing parts', () => {
    document.body.innerHTML = `
      <section class="panel timeline-panel">
        <div class="timeline-scroll">
          <div class="timeline-content" data-visible-window="120-480">
            <div class="timeline-clip a" data-clip-id="c1"></div>
            <div class="timeline-clip b" data-clip-id="c2"></div>
            <div class="timeline-clip"></div>
          </div>
        </div>
      </section>`;
    const lines = layoutSnapshotText(window).split('\n');
    expect(lines[0]).toMatch(/^視窗：\d+×\d+（縮放 \d+(\.\d+)?）｜畫面可見度 visible｜焦點 (有|沒有)$/);
    expect(lines[1]).toMatch(/^\.timeline-panel：位置 \(-?\d+,-?\d+\) 大小 \d+×\d+｜可見寬 \d+ 內容寬 \d+｜捲動 左 0 上 0$/);
    expect(lines[4]).toBe('.master-audio-meter：沒有');
    expect(lines[5]).toBe('時間軸畫出來的片段：2｜畫的範圍（格）：120-480');
    expect(lines[6]).toBe('時間軸元素數量：div.timeline-clip 3、div.timeline-scroll 1、div.timeline-content 1');
    expect(lines[7]).toBe(`整頁元素數量：${document.getElementsByTagName('*').length}`);
  });

  it('reads "?" for the drawn frames and nothing for the kinds without a timeline', () => {
    document.body.innerHTML = '<p>empty</p>';
    const lines = layoutSnapshotText(window).split('\n');
    expect(lines[1]).toBe('.timeline-panel：沒有');
    expect(lines.slice(5, 7)).toEqual(['時間軸畫出來的片段：0｜畫的範圍（格）：?', '時間軸元素數量：']);
  });
});
