// The course list: renders the signed-in student's lessons and coursewares
// and asks the client for everything a page cannot do itself, through the
// "sendData" message handler the client provides.
(function () {
  'use strict';

  var REQUEST_ENTER = 2;
  var REQUEST_CHOOSE = 8;
  var REQUEST_DEVICE_TEST = 11;
  var REQUEST_FEEDBACK = 16;
  var REQUEST_ABOUT = 24;
  var REQUEST_DROP_ON = 26;
  var REQUEST_DROP_OFF = 27;
  var REQUEST_DOWNLOAD = 31;
  var MODAL_REQUESTS = [REQUEST_DEVICE_TEST, REQUEST_FEEDBACK, REQUEST_ABOUT];
  var ENTER_BEFORE_MS = 30 * 60 * 1000;

  var state = JSON.parse(document.getElementById('page-state').textContent);
  var dropOn = false;
  var toastTimer = null;

  function byId(id) { return document.getElementById(id); }

  function toast(text) {
    var element = byId('toast');
    element.textContent = text;
    element.classList.remove('hidden');
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () { element.classList.add('hidden'); }, 2000);
  }

  function clientHandler() {
    var webkit = window.webkit;
    return webkit && webkit.messageHandlers && webkit.messageHandlers.sendData;
  }

  // Posts {"requesttype": N, "data": ...} as JSON text to the client.
  function send(requestType, data) {
    var handler = clientHandler();
    if (!handler) {
      toast('请在 Vantiko 客户端中打开本页面');
      return false;
    }
    if (MODAL_REQUESTS.indexOf(requestType) >= 0)
      navBan(true);
    handler.postMessage(JSON.stringify({ requesttype: requestType, data: data || {} }));
    return true;
  }

  // While a window the page opened is up, the page takes no clicks; the
  // client calls navBan(false) when any of its windows closes.
  function navBan(banned) {
    document.body.classList.toggle('banned', banned === true || banned === 'true');
  }

  function lessonStatus(lesson, now) {
    if (now >= lesson.endMs) return { text: '已结束', kind: 'over', canEnter: false };
    if (now >= lesson.startMs) return { text: '上课中', kind: 'live', canEnter: true };
    if (lesson.startMs - now <= ENTER_BEFORE_MS) return { text: '即将开始', kind: 'soon', canEnter: true };
    return { text: '未开始', kind: 'later', canEnter: false };
  }

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function renderLessons() {
    var list = byId('lesson-list');
    list.textContent = '';
    var now = Date.now();
    var lessons = state.lessons.slice().sort(function (a, b) { return b.startMs - a.startMs; });
    if (lessons.length === 0)
      list.appendChild(element('div', 'card', '暂时没有课程'));
    lessons.forEach(function (lesson) {
      var value = lesson.course.value;
      var status = lessonStatus(lesson, now);
      var card = element('div', 'card');
      card.appendChild(element('span', 'status ' + status.kind, status.text));
      card.appendChild(element('div', 'subject', value.grade + ' · ' + value.subject));
      card.appendChild(element('div', 'meta', value.courseDate + ' ' + value.startTime + ' - ' + value.endTime));
      card.appendChild(element('div', 'meta', '老师：' + value.teacherName));
      var enter = element('button', 'primary', status.canEnter ? '进入教室' : status.text);
      enter.disabled = !status.canEnter;
      enter.setAttribute('data-enter', lesson.course.courseUuid);
      enter.addEventListener('click', function () {
        if (send(REQUEST_ENTER, lesson.course)) toast('正在进入教室…');
      });
      card.appendChild(enter);
      list.appendChild(card);
    });
  }

  function renderCoursewares(coursewares) {
    var list = byId('courseware-list');
    list.textContent = '';
    if (coursewares.length === 0) {
      list.appendChild(element('li', 'empty', '还没有课件，点击“上传课件”添加'));
      return;
    }
    coursewares.forEach(function (courseware) {
      var item = element('li');
      item.appendChild(element('span', 'name', courseware.coursewareName));
      if (courseware.pageNum > 0)
        item.appendChild(element('span', 'pages', courseware.pageNum + ' 页'));
      if (state.upload) {
        // Picking mode: the client takes the chosen courseware into the lesson.
        var choose = element('button', 'small', '选择');
        choose.setAttribute('data-choose', courseware.coursewareUuid);
        choose.addEventListener('click', function () {
          send(REQUEST_CHOOSE, { coursewareUuid: courseware.coursewareUuid, coursewareName: courseware.coursewareName });
        });
        item.appendChild(choose);
      } else if (courseware.coursewareUrl) {
        var download = element('button', 'small', '下载');
        download.addEventListener('click', function () {
          send(REQUEST_DOWNLOAD, { url: courseware.coursewareUrl });
        });
        item.appendChild(download);
      }
      list.appendChild(item);
    });
  }

  // Reloads the courseware list from the service (also after an upload).
  function getCourseware() {
    return fetch('/client/courseware/getCoursewareListByJson', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', token: state.token },
      body: '{}'
    }).then(function (response) { return response.json(); })
      .then(function (answer) {
        if (answer.hasError) {
          toast(answer.message || '课件加载失败');
          return;
        }
        renderCoursewares(answer.data || []);
      })
      .catch(function () { toast('网络异常，请检查网络'); });
  }

  function showTab(name) {
    ['lessons', 'coursewares'].forEach(function (tab) {
      byId(tab).classList.toggle('hidden', tab !== name);
    });
    document.querySelectorAll('.nav[data-tab]').forEach(function (button) {
      button.classList.toggle('active', button.getAttribute('data-tab') === name);
    });
  }

  function goCourseware() {
    showTab('coursewares');
    return getCourseware();
  }

  function help() {
    byId('help').classList.remove('hidden');
  }

  function bindButtons() {
    document.querySelectorAll('[data-request]').forEach(function (button) {
      button.addEventListener('click', function () {
        send(Number(button.getAttribute('data-request')));
      });
    });
    document.querySelectorAll('.nav[data-tab]').forEach(function (button) {
      button.addEventListener('click', function () {
        var tab = button.getAttribute('data-tab');
        if (tab === 'coursewares') goCourseware(); else showTab(tab);
      });
    });
    byId('drop-toggle').addEventListener('click', function () {
      if (!send(dropOn ? REQUEST_DROP_OFF : REQUEST_DROP_ON)) return;
      dropOn = !dropOn;
      byId('drop-toggle').textContent = dropOn ? '取消拖放' : '拖放上传';
      byId('drop-toggle').classList.toggle('on', dropOn);
    });
    byId('help-close').addEventListener('click', function () {
      byId('help').classList.add('hidden');
    });
  }

  window.navBan = navBan;
  window.getCourseware = getCourseware;
  window.goCourseware = goCourseware;
  window.help = help;

  bindButtons();
  if (!state.valid) {
    byId('app').classList.add('hidden');
    byId('expired').classList.remove('hidden');
    return;
  }
  if (state.upload) {
    // Picking mode shows only the courseware list, in a small window.
    document.body.classList.add('picker');
    goCourseware();
    return;
  }
  byId('student-name').textContent = state.studentName;
  byId('welcome').classList.toggle('hidden', !state.isFirst);
  renderLessons();
  setInterval(renderLessons, 30 * 1000);
})();
