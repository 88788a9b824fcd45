// The game's moves in numbered pairs, the current one marked, the reviewed ones with their judgement.
const glyphs = { inaccuracy: '?!', mistake: '?', blunder: '??' };

// line[0] is the root, line[i] the position after move i; judgements[i] is that move's judgement or null.
export function draw_move_list(list, line, index, judgements, go_to) {
  list.replaceChildren();
  let row = null;
  for (let i = 1; i < line.length; ++i) {
    const [, turn, , , , number] = line[i - 1].fen.split(' ');
    if (turn == 'w' || !row) {
      row = document.createElement('li');
      const label = document.createElement('span');
      label.className = 'number';
      label.textContent = `${number}.`;
      row.append(label);
      if (turn == 'b') row.append(filler());
      list.append(row);
    }
    const move = document.createElement('span');
    move.className = 'move';
    move.dataset.index = i;
    move.textContent = line[i].san;
    const judged = judgements[i];
    if (judged) {
      move.classList.add(judged.kind);
      move.textContent += glyphs[judged.kind];
      move.title = `${judged.kind}: ${judged.better} was better`;
    }
    if (i == index) move.classList.add('current');
    move.addEventListener('click', () => go_to(i));
    row.append(move);
  }
  const current = list.querySelector('.current');
  if (current) keep_in_view(list, current);
}

const filler = () => Object.assign(document.createElement('span'), { className: 'move empty', textContent: '…' });

// Scrolls the list itself, never the page, so that the board stays where it is (the list is positioned, so
// offsets are measured from it).
function keep_in_view(list, item) {
  const top = item.offsetTop;
  if (top < list.scrollTop) list.scrollTop = top;
  else if (top + item.offsetHeight > list.scrollTop + list.clientHeight)
    list.scrollTop = top + item.offsetHeight - list.clientHeight;
}

// A sentence on the move that led to the current position, once reviewed.
export function move_note(line, index, judgements) {
  const judged = judgements[index];
  if (!judged) return '';
  const article = judged.kind == 'inaccuracy' ? 'an' : 'a';
  const lost = Math.round(judged.lost);
  return `${line[index].san}${glyphs[judged.kind]} is ${article} ${judged.kind} ` +
    `(it gives away ${lost}% of the winning chances): ${judged.better} was better.`;
}
