import { describe, expect, it } from 'vitest';
import { SAMPLE_CARDS, SAMPLE_PROJECT_NAME } from '../../update/ui/model/sampleProject.ts';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { inPage } from './webdriver.mjs';

// The real editor's command bus: the welcome's sample project travels as a command through the
// local service and back into the page, which installs it on the timeline.

const app = editorTest('korvel-agent-bus-', { firstStart: true });

const clickButton = (label: string) =>
  `const button = [...document.querySelectorAll('.onboarding-dialog button')].find((b) => b.textContent === ${JSON.stringify(label)});
   if (!button || button.disabled) return false;
   button.click();
   return true;`;

describe('agent command bus in the app', () => {
  it('opens the sample project from the last welcome step through the bus', async () => {
    const editor = await app.launch();
    expect(await waitInPage<boolean>(editor, `return document.querySelector('.onboarding-dialog') !== null;`, [], 20_000)).toBe(true);
    for (let step = 0; step < 3; step += 1) expect(await inPage(editor, clickButton('下一步'))).toBe(true);
    expect(await waitInPage<boolean>(editor, clickButton('打開範例專案'), [], 10_000)).toBe(true);

    // The dialog closes once the page acknowledged the command, and the five cards are on the timeline.
    expect(await waitInPage<boolean>(editor, `return document.querySelector('.onboarding-dialog') === null;`, [], 45_000)).toBe(true);
    const labels = await waitInPage<string[] | null>(
      editor,
      `const clips = [...document.querySelectorAll('.timeline-panel .timeline-clip[data-clip-id]')];
       return clips.length === 5 ? clips.map((clip) => clip.textContent ?? '') : null;`,
      [],
      20_000,
    );
    expect(labels).not.toBeNull();
    SAMPLE_CARDS.forEach((card, index) => expect(labels![index]).toContain(card.label));
    expect(await inPage<string>(editor, `return document.title;`)).toContain(SAMPLE_PROJECT_NAME);
    expect(await inPage<string | null>(editor, `return document.querySelector('.onboarding-message')?.textContent ?? null;`)).toBeNull();
    await screenshot(editor, 'agent-bus-sample-project.png');
  });
});
